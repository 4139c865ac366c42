#pragma once

#include <string>

// A result file of the usual settings and one row of rates, as this
// program saves it; extra goes after the rates, where the elements beyond
// the described form are written.
inline std::string SettingsFileWith(const std::string& extra)
{
    std::string text;
    for (const char* line : {"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                             "<benchmark>",
                             "  <drive>/mnt/disk</drive>",
                             "  <description>settings</description>",
                             "  <verifydata>false</verifydata>",
                             "  <directio>true</directio>",
                             "  <bypasswritecache>false</bypasswritecache>",
                             "  <continuousio>false</continuousio>",
                             "  <ioruntime>30</ioruntime>",
                             "  <queuedepth>4</queuedepth>",
                             "  <pattern>0</pattern>",
                             "  <iosize1>4096</iosize1>",
                             "  <iosize2>4096</iosize2>",
                             "  <filesize>1048576</filesize>",
                             "  <rates>",
                             "    <rate>",
                             "      <iosize>4096</iosize>",
                             "      <writebps>1000</writebps>",
                             "      <writeiops>2</writeiops>",
                             "    </rate>",
                             "  </rates>"})
        text += std::string(line) + "\r\n";
    return text + extra + "</benchmark>\r\n";
}
