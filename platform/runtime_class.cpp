/*
 * Keeps one table of class records keyed by name, made on first use, and makes objects through the
 * records' factories. The table owns the records; registering a name again destroys its old
 * record.
 */
#include "platform/runtime_class.h"

#include <QObject>

#include <map>
#include <memory>

namespace plat {

namespace {
// std::less<> lets find look up a string_view without building a string.
std::map<std::string, std::unique_ptr<RuntimeClass>, std::less<>>& Registry() {
  static std::map<std::string, std::unique_ptr<RuntimeClass>, std::less<>> classes;
  return classes;
}
}  // namespace

QObject* RuntimeClass::CreateObject() const {
  if (!factory) return nullptr;
  try {
    return factory();
  } catch (...) {
    return nullptr;
  }
}

const RuntimeClass* RegisterRuntimeClass(std::string name, std::string baseName, std::function<QObject*()> factory) {
  auto rc = std::make_unique<RuntimeClass>();
  rc->name = name;
  rc->baseName = std::move(baseName);
  rc->factory = std::move(factory);
  auto& slot = Registry()[std::move(name)];
  slot = std::move(rc);
  return slot.get();
}

const RuntimeClass* FindRuntimeClass(std::string_view name) {
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second.get();
}

QObject* CreateObject(std::string_view name) {
  const RuntimeClass* rc = FindRuntimeClass(name);
  return rc ? rc->CreateObject() : nullptr;
}

}  // namespace plat
