// A run across processes in the ".bmk" form: each rank's host, target and
// context after the described elements; and how a rank's target is made
// from the file's drive.
#include "ArchiveTestSupport.h"
#include "SettingsFileSupport.h"

#include "document/BenchDoc.h"
#include "document/RankHosts.h"

// %h becomes the host and %r the rank, at every occurrence, so "%h%h" gives "node7node7". %%
// becomes one %. Any other % sequence, and a trailing %, stays as written.
TEST(RankTarget, HostAndRankAreReplacedAndNothingElse)
{
    const struct
    {
        const char* pszDrive;
        const char* pszTarget;
    } cases[] = {
        {"/scratch/%h/%r", "/scratch/node7/12"},
        {"/shared/run-%r", "/shared/run-12"},
        {"/plain", "/plain"},
        {"/100%%/x", "/100%/x"},
        {"/a%d%", "/a%d%"},
        {"%h%h", "node7node7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RankTarget(c.pszDrive, "node7", 12), c.pszTarget) << c.pszDrive;
}

TEST(RankHostsFile, SavedAfterTheWorkersOpenAgainAndDamagedHostsAreDropped)
{
    CTempDir dir;
    CMessageBoxRecorder boxes;
    const std::string plain = dir.Write("plain.bmk", SettingsFileWith(""));
    CBenchDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(plain.c_str()));
    EXPECT_TRUE(doc.hosts.empty());
    // Each host is its rank, its name, its target and its context lines. Node2 has no context
    // lines, so no context element is written for it.
    doc.hosts = {{0, "node1", "/scratch/node1", {"Target: /scratch (xfs on /dev/nvme0n1)"}},
                 {1, "node2", "/scratch/node2", {}}};
    doc.workers = 2;
    const std::string saved = dir.File("saved.bmk");
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    // The hosts element comes after workers. Each field sits on its own line with CRLF endings.
    EXPECT_EQ(ReadFile(saved), SettingsFileWith("  <workers>2</workers>\r\n"
                                                "  <hosts>\r\n"
                                                "    <host>\r\n"
                                                "      <rank>0</rank>\r\n"
                                                "      <name>node1</name>\r\n"
                                                "      <target>/scratch/node1</target>\r\n"
                                                "      <context>Target: /scratch (xfs on /dev/nvme0n1)</context>\r\n"
                                                "    </host>\r\n"
                                                "    <host>\r\n"
                                                "      <rank>1</rank>\r\n"
                                                "      <name>node2</name>\r\n"
                                                "      <target>/scratch/node2</target>\r\n"
                                                "    </host>\r\n"
                                                "  </hosts>\r\n"));
    CBenchDoc back;
    ASSERT_TRUE(back.OnOpenDocument(saved.c_str()));
    // Reading the saved file back gives equal hosts, field for field.
    EXPECT_EQ(back.hosts, doc.hosts);
    // A new document forgets the hosts.
    back.OnNewDocument();
    EXPECT_TRUE(back.hosts.empty());

    // A host without a rank, with a rank that is not a number, or without a name is dropped.
    const std::string damaged = dir.Write("damaged.bmk", SettingsFileWith("  <hosts>\r\n"
                                                                          "    <host><name>noRank</name></host>\r\n"
                                                                          "    <host><rank>x</rank><name>a</name></host>\r\n"
                                                                          "    <host><rank>3</rank></host>\r\n"
                                                                          "    <host><rank>4</rank><name>ok</name></host>\r\n"
                                                                          "  </hosts>\r\n"));
    ASSERT_TRUE(back.OnOpenDocument(damaged.c_str()));
    ASSERT_EQ(back.hosts.size(), 1u);
    EXPECT_EQ(back.hosts[0].nRank, 4);
    EXPECT_EQ(back.hosts[0].strHost, "ok");
    // Dropping damaged hosts still loads the rest of the file, and no message box appears.
    EXPECT_EQ(back.rates[3].writebps, 1000u);
    EXPECT_TRUE(boxes.Boxes().empty());
}
