#pragma once
// Classes known by name at run time: each has its base's name and, when it
// can be made by name, a factory. Registration happens in static
// initialisers of the files that define the classes.

#include <functional>
#include <string>
#include <string_view>

class QObject;

namespace plat {

struct RuntimeClass {
  std::string name;
  std::string baseName;
  // Null for a class without dynamic creation.
  std::function<QObject*()> factory;

  // A new object, or null: no factory, or the factory failed or threw.
  QObject* CreateObject() const;
};

// Registers (or replaces) a class; returns its record.
const RuntimeClass* RegisterRuntimeClass(std::string name, std::string baseName,
                                         std::function<QObject*()> factory = nullptr);
// Null for an unknown name.
const RuntimeClass* FindRuntimeClass(std::string_view name);
// CreateObject of the named class; null for an unknown name.
QObject* CreateObject(std::string_view name);

}  // namespace plat
