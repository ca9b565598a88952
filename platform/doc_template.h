#pragma once
// A document template: which child frame and which view show a document,
// and which menu the main frame shows while such a frame is active.

#include <functional>
#include <memory>

#include "platform/resource_types.h"

namespace plat {

class ChildFrame;
class Document;
class MainFrame;
class View;
class WidgetView;

class DocTemplate {
public:
  using FrameFactory = std::function<ChildFrame*()>;
  using ViewFactory = std::function<WidgetView*()>;

  // menu may be null: the main frame's own menu stays.
  DocTemplate(const MenuResource* menu, FrameFactory frame, ViewFactory view);

  template <class FrameT, class ViewT>
  static std::unique_ptr<DocTemplate> Make(const MenuResource* menu) {
    return std::make_unique<DocTemplate>(
        menu, [] { return new FrameT(); }, [] { return new ViewT(); });
  }

  const MenuResource* menu() const { return menu_; }

  // A new hidden child frame in owner (the application's main frame when
  // null) with a new view of doc, or null when there is no main frame or
  // the frame's OnCreate fails (the frame is then deleted).
  ChildFrame* CreateNewFrame(Document* doc, MainFrame* owner = nullptr);
  // Makes the frame's first view active when none is; with makeVisible,
  // runs the view's OnInitialUpdate, shows the frame and activates it;
  // then updates the frame's title.
  void InitialUpdateFrame(ChildFrame* frame, Document* doc, bool makeVisible = true);

private:
  const MenuResource* menu_;
  FrameFactory frameFactory_;
  ViewFactory viewFactory_;
};

}  // namespace plat
