#pragma once
// Sorts names the way every folder listing of the program is sorted.

#include <string>
#include <vector>

// In place, without regard to ASCII case (other bytes compare as they
// are); names that compare equal keep their order.
void SortStringArray(std::vector<std::string>& names);
