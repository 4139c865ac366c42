#pragma once

#include <string>

class CBenchDoc;

// A finished run added to the library at strPath, opened and closed for it;
// only a run that measured is given to it (one that did not has the results
// from before it). Empty when it was recorded, or when doc holds no rate;
// otherwise the one sentence a run says about it: "The run was not
// recorded in the history (PATH: REASON)." The run itself never fails for it.
std::string RecordRunInHistory(const CBenchDoc& doc, const std::string& strTarget, const std::string& strPath);
