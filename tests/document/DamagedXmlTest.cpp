// An XML result file that does not load is damaged: it is not read as an
// archive of an old version, whose reader would make its version out of
// the file's text and often call it "created by a newer version".
#include "ArchiveTestSupport.h"

#include "document/BenchDoc.h"

#include <string>

namespace {

using Box = std::pair<std::string, unsigned>;
const Box DAMAGED{"Unexpected file format.", MB_ICONWARNING};
const Box INVALID{"Invalid file.", MB_ICONERROR};
const Box NONE{};

// A sound file of every setting, its description as given.
std::string FileWithDescription(const std::string& description)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<benchmark>\r\n"
           "  <drive>/mnt/disk</drive>\r\n  <description>" +
           description +
           "</description>\r\n"
           "  <verifydata>false</verifydata>\r\n  <directio>true</directio>\r\n"
           "  <bypasswritecache>false</bypasswritecache>\r\n  <continuousio>false</continuousio>\r\n"
           "  <ioruntime>30</ioruntime>\r\n  <queuedepth>4</queuedepth>\r\n  <pattern>0</pattern>\r\n"
           "  <iosize1>512</iosize1>\r\n  <iosize2>1024</iosize2>\r\n  <filesize>268435456</filesize>\r\n"
           "  <rates>\r\n    <rate>\r\n      <iosize>512</iosize>\r\n"
           "      <writebps>10485760</writebps>\r\n      <writeiops>20480</writeiops>\r\n"
           "    </rate>\r\n  </rates>\r\n</benchmark>\r\n";
}

std::string Utf16Le(const std::string& ascii)
{
    std::string s = "\xFF\xFE";
    for (char c : ascii)
        s += std::string(1, c) + '\0';
    return s;
}

// A version-3.00 ".bmk" archive of another version, as old versions wrote.
std::string ArchiveOfVersion(int32_t nMajor, int32_t nMinor)
{
    ArchiveBytes a;
    a.Byte('e').Word(0).Word(0).Dword(0).Word(0x0403).Str("archived").Word(0);
    a.Dword(0).Str("x").Str("y").Dword(static_cast<uint32_t>(nMajor)).Dword(static_cast<uint32_t>(nMinor));
    a.Str("30").Dword(1).Dword(2).Qword(268435456).Word(0);
    return a.Bytes();
}

TEST(DamagedXml, ReferenceToNoCharacterMakesTheFileDamagedWhateverItsName)
{
    const struct
    {
        const char* reference;
        const char* name;
        Box box;
    } cases[] = {
        {"&#0;", "ref.bmk", DAMAGED},
        {"&#1;", "ref.bmk", DAMAGED},
        {"&#xD800;", "ref.bmk", DAMAGED},
        {"&#x110000;", "ref.bmk", DAMAGED},
        {"&#65535;", "ref.bmk", DAMAGED},
        {"&#xFFFE;", "ref.bmk", DAMAGED},
        {"&#1;", "REF.BMK", DAMAGED},
        {"&#1;", "old.tst", DAMAGED},
        // Not a name an archive may have: the described text for any other file.
        {"&#1;", "ref.xml", INVALID},
        // The characters next to them are sound and open.
        {"&#65;", "ref.bmk", NONE},
        {"&#xFFFD;", "ref.bmk", NONE},
        {"&#x10FFFF;", "ref.bmk", NONE},
        {"&#9;", "ref.bmk", NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " in " + c.name);
        CTempDir dir;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        doc.rates[5].flags = 15;
        const bool bOpens = c.box == NONE;
        EXPECT_EQ(doc.OnOpenDocument(dir.Write(c.name, FileWithDescription(c.reference)).c_str()), bOpens);
        EXPECT_EQ(doc.rates[5].flags, 0);
        if (bOpens) {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(doc.rates[0].writebps, 10485760u);
        } else {
            EXPECT_EQ(boxes.Only(), c.box);
        }
    }
}

TEST(DamagedXml, XmlThatStartsAfterAByteOrderMarkOrBlanksIsDamagedTooAndArchivesKeepTheirTexts)
{
    const std::string bad = FileWithDescription("&#1;");
    const std::string noDeclaration = bad.substr(bad.find("<benchmark>"));
    const struct
    {
        const char* name;
        std::string bytes;
        Box box;
    } cases[] = {
        {"after a UTF-8 byte order mark", "\xEF\xBB\xBF" + bad, DAMAGED},
        {"after blank lines", "\r\n\r\n  \t" + noDeclaration, DAMAGED},
        {"in UTF-16", Utf16Le(noDeclaration), DAMAGED},
        {"sound in UTF-16", Utf16Le(FileWithDescription("&#65;").substr(bad.find("<benchmark>"))), NONE},
        {"cut short", bad.substr(0, 300), DAMAGED},
        {"elements that do not close", "<a><b></a>", DAMAGED},
        // What old versions wrote keeps the texts it always had.
        {"archive of version 2.99",
         ArchiveOfVersion(2, 99),
         {"Invalid .bmk file version.\nPlease use files created by version 3.00 or later.", MB_OK}},
        {"archive of version 3.01",
         ArchiveOfVersion(3, 1),
         {"Invalid .bmk file version.\nThis file was created by a newer version of Vessary Tarnwick.", MB_OK}},
        {"archive of version 3.00", ArchiveOfVersion(3, 0), NONE},
        {"empty", "", DAMAGED},
        {"only blanks", "  \r\n", DAMAGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        CMessageBoxRecorder boxes;
        CBenchDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(dir.Write("case.bmk", c.bytes).c_str()), c.box == NONE);
        if (c.box == NONE) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            EXPECT_EQ(boxes.Only(), c.box);
        }
    }
}

}
