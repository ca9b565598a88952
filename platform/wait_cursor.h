#pragma once
// The wait cursor for the length of a scope, over every window of the
// program; scopes nest.

namespace plat {

class WaitCursor {
public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  bool set_ = false;
};

}  // namespace plat
