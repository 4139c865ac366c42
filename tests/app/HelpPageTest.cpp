// The help page: found beside the program or written from the copy inside
// it, and covering what a user needs.
#include "app/HelpPage.h"

#include "app/Resources.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(HelpPageTest, APageIsAlwaysAtHandAndSaysHowToUseTheProgram)
{
    // The test program has no page beside it: the compiled-in copy is written out.
    ASSERT_TRUE(InstalledHelpPagePath().empty());
    const std::string path = HelpPagePath();
    ASSERT_FALSE(path.empty());
    QFile page(QString::fromStdString(path));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray text = page.readAll();
    QFile compiled(QString::fromLatin1(RESOURCE_HELP_PAGE));
    ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
    EXPECT_EQ(text, compiled.readAll());
    for (const char* pszTopic :
         {"Choosing a target", "The settings", "Reading the results", "Verifying data and the run log",
          "Command line and unattended runs", "-f FILE", "-x", "-g LOG", "-k", "DataError.log", "Export Image"}) {
        SCOPED_TRACE(pszTopic);
        EXPECT_TRUE(text.contains(pszTopic));
    }
}

// The pictures built into the program load: the window's icon is the
// installed 128-pixel one, built in under its own name.
TEST(HelpPageTest, BuiltInPicturesLoad)
{
    InitAppResources();
    const struct
    {
        const char* pszResource;
        QSize size;   // empty: any
    } pictures[] = {
        {RESOURCE_ICON, QSize(128, 128)},
        {RESOURCE_BANNER_BITMAP, QSize()},
        {RESOURCE_ABOUT_BITMAP, QSize()},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.pszResource);
        const QImage image(QString::fromLatin1(picture.pszResource));
        ASSERT_FALSE(image.isNull());
        if (!picture.size.isEmpty()) {
            EXPECT_EQ(image.size(), picture.size);
        }
    }
    QFile built(QString::fromLatin1(RESOURCE_ICON));
    QFile installed(QStringLiteral(TARNWICK_SOURCE_DIR "/resources/icons/hicolor/128x128/apps/tarnwick.png"));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(built.readAll(), installed.readAll());
}

TEST(HelpPageTest, TheInstalledPageIsBesideTheProgramElseInItsShareFolder)
{
    const struct
    {
        const char* name;
        bool bBeside;   // bin/tarnwick.html, as in the build tree
        bool bShared;   // share/tarnwick/tarnwick.html, as a package installs it
        const char* found;
    } cases[] = {
        {"both", true, true, "bin/tarnwick.html"},
        {"beside only", true, false, "bin/tarnwick.html"},
        {"shared only", false, true, "share/tarnwick/tarnwick.html"},
        {"neither", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir temp;
        const auto prefix = std::filesystem::canonical(temp.Path());
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "share" / "tarnwick");
        std::ofstream(prefix / "bin" / "tarnwick") << "#!/bin/sh\n";
        if (c.bBeside)
            std::ofstream(prefix / "bin" / "tarnwick.html") << "<html></html>";
        if (c.bShared)
            std::ofstream(prefix / "share" / "tarnwick" / "tarnwick.html") << "<html></html>";
        const std::string found = HelpPageBeside((prefix / "bin" / "tarnwick").string());
        EXPECT_EQ(found, *c.found ? (prefix / c.found).string() : std::string());
    }
}

TEST(HelpPageTest, DesktopEntryStartsTheProgramWithItsIcon)
{
    QFile entry(QStringLiteral(TARNWICK_SOURCE_DIR "/resources/tarnwick.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    for (const char* pszLine : {"Type=Application", "Name=Vessary Tarnwick", "Exec=tarnwick", "Icon=tarnwick"}) {
        SCOPED_TRACE(pszLine);
        EXPECT_TRUE(lines.contains(QString::fromLatin1(pszLine)));
    }
    // The icon it names is the one installed under that name.
    EXPECT_TRUE(
        QFileInfo::exists(QStringLiteral(TARNWICK_SOURCE_DIR "/resources/icons/hicolor/128x128/apps/tarnwick.png")));
}

// A .bmk opened in a file manager starts the program with it: the type
// by its name, and an entry kept out of the menus that hands the file to
// -f (the menu's entry starts the program bare: "-f %f" without a file
// would be a bare -f, which the command line refuses).
TEST(HelpPageTest, ResultFilesOpenFromAFileManager)
{
    const auto lines = [](const char* pszPath) {
        QFile file(QString::fromLatin1(pszPath));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << pszPath;
        return QString::fromUtf8(file.readAll()).split('\n');
    };
    const QStringList opener = lines(TARNWICK_SOURCE_DIR "/resources/tarnwick-open.desktop");
    for (const char* pszLine : {"Type=Application", "Exec=tarnwick -f %f", "MimeType=application/x-tarnwick-bmk;",
                                "NoDisplay=true", "Icon=tarnwick"}) {
        SCOPED_TRACE(pszLine);
        EXPECT_TRUE(opener.contains(QString::fromLatin1(pszLine)));
    }
    for (const QString& line : lines(TARNWICK_SOURCE_DIR "/resources/tarnwick.desktop"))
        EXPECT_FALSE(line.startsWith(QLatin1String("MimeType="))) << line.toStdString();
    const QString types = lines(TARNWICK_SOURCE_DIR "/resources/tarnwick.xml").join('\n');
    EXPECT_TRUE(types.contains(QLatin1String("<mime-type type=\"application/x-tarnwick-bmk\">")));
    EXPECT_TRUE(types.contains(QLatin1String("<glob pattern=\"*.bmk\"/>")));
}

}
