#pragma once

#include <span>

// What each setting of the form does to the measurement, as its tooltip
// says it. A setting with a label has the same tooltip on the label.
struct SettingTip
{
    int nId;        // the control
    int nLabelId;   // its label, or 0
    const char* pszText;
};

// Every setting of the form, Start included. The Drive list itself is left
// out: its tooltip tells what the shown results were measured on, so the
// Drive label carries the setting's.
std::span<const SettingTip> SettingTips();
