#pragma once
// Sorts names the way every folder listing of the program is sorted.

#include <string>
#include <vector>

// In place, without regard to ASCII case (other bytes compare as they
// are); names that compare equal keep their order.
void SortStringArray(std::vector<std::string>& names);
// The same comparison, three-way: negative, 0 or positive.
int CompareStringsNoCase(const std::string& a, const std::string& b);
