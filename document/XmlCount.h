#pragma once

#include <cstdint>

struct XmlNode;

// A count as this program writes one, at most nMax: blanks, then digits.
// The library's reading takes "-1" as 18446744073709551615; a sign is no
// count, so only a text that starts with a digit is one. False, with
// nValue untouched, for anything else or a missing node.
bool ReadCount(XmlNode* pNode, uint64_t nMax, uint64_t& nValue);
