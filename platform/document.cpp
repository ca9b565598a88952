/*
 * Keeps the two-way link between documents and views. AddView and RemoveView change both the
 * document's list and the view's back pointer. A dying view removes itself, and a dying document
 * clears the back pointers of views that outlive it.
 */
#include "platform/document.h"

#include <algorithm>

#include "platform/msgbox.h"

namespace plat {

View::~View() {
  if (document_) document_->RemoveView(this);
}

void View::OnUpdate(View*, long) {}

Document::~Document() {
  for (View* v : views_) v->document_ = nullptr;
}

void Document::AddView(View* view) {
  if (view->document_ == this) return;
  // A view belongs to at most one document, so it leaves its old one first; that may close the old
  // document.
  if (view->document_) view->document_->RemoveView(view);
  views_.push_back(view);
  view->document_ = this;
}

void Document::RemoveView(View* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  view->document_ = nullptr;
  if (views_.empty()) OnCloseDocument();
}

void Document::UpdateAllViews(View* sender, long hint) {
  // A copy: a view may leave while it updates.
  std::vector<View*> views = views_;
  for (View* v : views)
    if (v != sender) v->OnUpdate(sender, hint);
}

bool Document::OnSaveDocument(const std::string&) { return false; }

void Document::OnCloseDocument() {}

bool Document::CanCloseFrame() { return SaveModified(); }

bool Document::SaveModified() {
  if (!IsModified()) return true;
  std::string name = path_;
  auto slash = name.find_last_of('/');
  // "/a/b.txt" is asked about as "b.txt".
  if (slash != std::string::npos) name = name.substr(slash + 1);
  switch (MessageBox("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
      return OnSaveDocument(path_);
    case IDNO:
      return true;
    default:
      return false;
  }
}

}  // namespace plat
