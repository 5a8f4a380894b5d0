// The registered filters of a program run, in registration order: a filter's index is its
// menu item's tag. The list only grows, so indices stay valid across rescans.
#pragma once

#include <string>
#include <vector>

class PluginDescList {
 public:
  int AddPluginDesc(const std::string& key, const std::string& name);
  std::string GetPluginPath(int index) const;  // empty when there is no such filter
  std::string GetPluginName(int index) const;
  int Count() const { return int(descs_.size()); }

 private:
  struct AdobePlugInDesc {
    std::string path, name;
  };
  std::vector<AdobePlugInDesc> descs_;
};
