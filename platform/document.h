#pragma once
// Documents and views: a document keeps its views in creation order,
// updates them, knows its path and whether it was modified, and asks to save
// changes before a frame closes.

#include <string>
#include <vector>

#include "platform/command.h"

namespace plat {

class Document;

class View : public CmdTarget {
public:
  ~View() override;
  Document* GetDocument() const { return document_; }
  // Called by UpdateAllViews for every view but the sender.
  virtual void OnUpdate(View* sender, long hint);
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }

private:
  friend class Document;
  Document* document_ = nullptr;
};

class Document : public CmdTarget {
public:
  ~Document() override;

  void AddView(View* view);
  // When the last view leaves, OnCloseDocument runs.
  void RemoveView(View* view);
  const std::vector<View*>& views() const { return views_; }
  void UpdateAllViews(View* sender, long hint = 0);

  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  const std::string& GetPathName() const { return path_; }
  void SetPathName(const std::string& path) { path_ = path; }

  virtual bool OnSaveDocument(const std::string& path);
  virtual void OnCloseDocument();
  // Asked for every frame that closes: the save-changes question when
  // the document is modified.
  virtual bool CanCloseFrame();
  // "Save changes to %1?" with Yes, No and Cancel; Yes saves through
  // OnSaveDocument. False keeps the frame open.
  virtual bool SaveModified();

private:
  std::vector<View*> views_;
  std::string path_;
  bool modified_ = false;
};

}  // namespace plat
