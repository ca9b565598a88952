/*
 * Creates the child frames that show a document and readies them for display. CreateNewFrame
 * builds a hidden frame in the main frame's MDI area and attaches a new view. InitialUpdateFrame
 * then picks the active view, runs its first update, and shows and activates the frame. Both end
 * by refreshing the main frame's menu bar.
 */
#include "platform/doc_template.h"

#include <QMdiArea>

#include "platform/app.h"
#include "platform/frames.h"
#include "platform/widget_view.h"

namespace plat {

DocTemplate::DocTemplate(const MenuResource* menu, FrameFactory frame, ViewFactory view)
    : menu_(menu), frameFactory_(std::move(frame)), viewFactory_(std::move(view)) {}

ChildFrame* DocTemplate::CreateNewFrame(Document* doc, MainFrame* owner) {
  if (!owner && App::Instance()) owner = App::Instance()->GetMainFrame();
  if (!owner || !frameFactory_) return nullptr;
  ChildFrame* frame = frameFactory_();
  if (!frame) return nullptr;
  frame->template_ = this;
  frame->main_ = owner;
  // Hidden until InitialUpdateFrame shows it, after its view has had its first update.
  frame->hide();
  owner->mdiArea()->addSubWindow(frame);
  if (viewFactory_) {
    if (WidgetView* view = viewFactory_()) {
      if (doc) doc->AddView(view);
      frame->AttachView(view, view);
    }
  }
  // OnCreate returning -1 rejects the frame: it is detached and deleted, and the caller gets null.
  if (frame->OnCreate() == -1) {
    frame->Detach();
    delete frame;
    return nullptr;
  }
  owner->UpdateMenuBar();
  return frame;
}

void DocTemplate::InitialUpdateFrame(ChildFrame* frame, Document* doc, bool makeVisible) {
  if (!frame) return;
  if (!frame->GetActiveView() && doc) {
    // The first of the document's views that lives in this frame.
    for (View* v : doc->views())
      if (auto* w = dynamic_cast<WidgetView*>(v); w && w->GetParentFrame() == frame) {
        frame->SetActiveView(v);
        break;
      }
  }
  if (makeVisible) {
    if (View* v = frame->GetActiveView()) v->OnInitialUpdate();
    if (!frame->isVisible()) frame->show();
    if (MainFrame* main = frame->GetMainFrame()) main->MDIActivate(frame);
  }
  frame->OnUpdateFrameTitle(true);
  if (MainFrame* main = frame->GetMainFrame()) main->UpdateMenuBar();
}

}  // namespace plat
