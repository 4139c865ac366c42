/*
 * Holds the fixed table of preset files and finds the folder they live in. Presets() hands out the
 * table in menu order; InstalledPresetFolder passes the running program's path to
 * PresetFolderBeside, which tries two candidate folders. AdoptPresetSettings copies a read
 * preset's measuring settings, field by field, into a document.
 */
#include "app/Presets.h"

#include "document/BenchDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// One .bmk per run: a document holds one access order and one queue depth,
// so the four figures reviews quote are four presets of one group.
constexpr const char* SSD_GROUP = "SSD &headline numbers";

// Entries that share SSD_GROUP go into one submenu; a null group puts the item directly in the
// preset menu.
constexpr Preset PRESETS[] = {
    {nullptr, "&Sequential sweep", "sequential-sweep.bmk"},
    {SSD_GROUP, "1 MiB sequential, queue depth 9", "ssd-1mib-sequential-qd9.bmk"},
    {SSD_GROUP, "1 MiB sequential, queue depth 2", "ssd-1mib-sequential-qd2.bmk"},
    {SSD_GROUP, "4 KiB random, queue depth 32", "ssd-4kib-random-qd32.bmk"},
    {SSD_GROUP, "4 KiB random, queue depth 2", "ssd-4kib-random-qd2.bmk"},
    {nullptr, "Sustained &write", "sustained-write.bmk"},
};

}

std::span<const Preset> Presets()
{
    return PRESETS;
}

std::string PresetFolderBeside(const std::string& strProgramPath)
{
    const QString dir = QFileInfo(QString::fromStdString(strProgramPath)).absolutePath();
    // The folder beside the program wins over the share path, and cleanPath folds the ".." so the
    // returned path holds none.
    for (const QString& folder : {dir + QStringLiteral("/presets"), dir + QStringLiteral("/../share/tarnwick/presets")})
        if (QFileInfo(folder).isDir())
            return QDir::cleanPath(folder).toStdString();
    return {};
}

std::string InstalledPresetFolder()
{
    return PresetFolderBeside(QCoreApplication::applicationFilePath().toStdString());
}

// Only the listed fields are copied; everything else in doc stays as OnNewDocument set it.
void AdoptPresetSettings(const CBenchDoc& preset, CBenchDoc& doc)
{
    doc.description = preset.description;
    doc.iosize1 = preset.iosize1;
    doc.iosize2 = preset.iosize2;
    doc.runiosize1 = preset.runiosize1;
    doc.runiosize2 = preset.runiosize2;
    doc.filesize = preset.filesize;
    doc.pattern = preset.pattern;
    doc.directio = preset.directio;
    doc.bypasswritecache = preset.bypasswritecache;
    doc.continuousio = preset.continuousio;
    doc.ioruntime = preset.ioruntime;
    doc.queuedepth = preset.queuedepth;
    doc.chosenqueuedepth = preset.chosenqueuedepth;
    doc.verifydata = preset.verifydata;
    doc.phaseseconds = preset.phaseseconds;
    doc.access = preset.access;
    doc.accessseed = preset.accessseed;
}
