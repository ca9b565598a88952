#pragma once
// The message-box service. Every box the system shows goes through here; the
// GUI installs the handler that shows a real box, and tests install one that
// records the request and answers from a script.

#include <functional>
#include <string>
#include <string_view>

namespace plat {

// Button sets and icons, with the values the system code is written in.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_TYPEMASK = 0xF,
  MB_ICONMASK = 0xF0,
};

// Answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  unsigned type = 0;    // buttons | icon
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// The caption of every box of the main program unless a caller names another.
inline constexpr std::string_view kDefaultCaption = "OTDR";

int MessageBox(std::string_view text, unsigned type = MB_OK, std::string_view caption = kDefaultCaption);

// Installs a handler and returns the one it replaces. With no handler
// installed, a box writes its text to standard error and gives the answer
// of its first button (OK or Yes).
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace plat
