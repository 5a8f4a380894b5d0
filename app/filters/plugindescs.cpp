// The filter description list.
#include "filters/plugindescs.h"

// Appends filters to one vector and looks them up by position; an index outside 0 to Count() - 1
// yields an empty string.
int PluginDescList::AddPluginDesc(const std::string& key, const std::string& name) {
  descs_.push_back({key, name});
  return int(descs_.size()) - 1;
}

std::string PluginDescList::GetPluginPath(int index) const {
  return index >= 0 && index < Count() ? descs_[size_t(index)].path : std::string();
}

std::string PluginDescList::GetPluginName(int index) const {
  return index >= 0 && index < Count() ? descs_[size_t(index)].name : std::string();
}
