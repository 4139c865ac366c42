/*
 * Turns a SystemContext into "Key: value" lines. Each system text is first passed through
 * ContextText, Join drops empty parts, and a line whose value ends up empty is not added, so
 * anything that was not captured says nothing. The lines come in a fixed order: target, mount
 * options, space, one line per device built by DeviceText, host, program and run. Each value
 * passes through TerminalField before it is stored.
 */
#include "document/ContextLines.h"

#include "platform/base/ByteSizeText.h"
#include "platform/storage/ContextCapture.h"
#include "platform/base/TerminalText.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Parts joined by a separator, the empty ones left out.
std::string Join(const std::vector<std::string>& parts, const char* pszSeparator)
{
    // The separator goes only between parts that are kept: {"ext4", "", "on /dev/sda1"} joined
    // with " " gives "ext4 on /dev/sda1".
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!text.empty())
            text += pszSeparator;
        text += part;
    }
    return text;
}

std::string Number(uint64_t n)
{
    char sz[24];
    // PRIu64 prints a uint64_t on any platform; 24 characters hold the largest value's 20 digits
    // and the terminator.
    std::snprintf(sz, sizeof sz, "%" PRIu64, n);
    return sz;
}

// The line ends and C0 controls are gone from context texts; what is left
// that a terminal would act on (C1 controls, bytes that are no UTF-8) is shown.
void AddLine(std::vector<std::string>& lines, const char* pszKey, const std::string& strValue)
{
    // An empty value adds no line.
    if (!strValue.empty())
        lines.push_back(std::string(pszKey) + ": " + TerminalField(strValue));
}

std::string DeviceText(const ContextDevice& d)
{
    const std::string model = ContextText(d.model);
    // Each maker part carries its label only when its text is non-empty, so Join drops the missing
    // ones.
    std::vector<std::string> maker = {ContextText(d.vendor).empty() ? "" : "vendor " + ContextText(d.vendor),
                                      ContextText(d.firmware).empty() ? "" : "firmware " + ContextText(d.firmware),
                                      ContextText(d.serial).empty() ? "" : "serial " + ContextText(d.serial)};
    std::string strModel = model;
    // The maker parts go in parentheses after the model, as in "M (vendor V, firmware F)", or
    // stand alone when there is no model.
    if (const std::string strMaker = Join(maker, ", "); !strMaker.empty())
        strModel += strModel.empty() ? strMaker : " (" + strMaker + ")";
    std::string strSectors;
    // With both sizes known the line reads "512/4096-byte sectors"; with one, only that size is
    // given; with neither, the part is left out.
    if (d.nLogicalSectorBytes != 0 && d.nPhysicalSectorBytes != 0)
        strSectors = Number(d.nLogicalSectorBytes) + "/" + Number(d.nPhysicalSectorBytes) + "-byte sectors";
    else if (d.nLogicalSectorBytes != 0 || d.nPhysicalSectorBytes != 0)
        strSectors = Number(d.nLogicalSectorBytes ? d.nLogicalSectorBytes : d.nPhysicalSectorBytes) + "-byte sectors";
    // Only the values 1 and 0 are named; any other value leaves the part out.
    const char* pszRotation = d.nRotational == 1 ? "rotational" : d.nRotational == 0 ? "not rotational" : "";
    std::vector<std::string> below;
    for (const std::string& name : d.below)
        below.push_back(ContextText(name));
    const std::string strBelow = Join(below, ", ");
    const std::string strScheduler = ContextText(d.scheduler);
    // The parts come in this order: model, sectors, rotation, scheduler, size, and the devices
    // below.
    return Join({strModel, strSectors, pszRotation, strScheduler.empty() ? "" : "scheduler " + strScheduler,
                 d.nSizeBytes ? ByteSizeText(d.nSizeBytes) : "", strBelow.empty() ? "" : "on " + strBelow},
                ", ");
}

}

std::vector<std::string> ContextLines(const SystemContext& ctx)
{
    std::vector<std::string> lines;
    // A context of which nothing was read gives no lines.
    if (ctx.IsEmpty())
        return lines;

    const std::string fsType = ContextText(ctx.fsType);
    const std::string source = ContextText(ctx.mountSource);
    std::string strOn = Join({fsType, source.empty() ? "" : "on " + source}, " ");
    const std::string mountPoint = ContextText(ctx.mountPoint);
    // The mount point alone, the file system and source alone, or both together as "/mnt (ext4 on
    // /dev/sda1)".
    AddLine(lines, "Target",
            mountPoint.empty() || strOn.empty() ? mountPoint + strOn : mountPoint + " (" + strOn + ")");
    AddLine(lines, "Mount options", ContextText(ctx.mountOptions));
    AddLine(lines, "Space",
            Join({ctx.nTotalBytes ? ByteSizeText(ctx.nTotalBytes) : "",
                  ctx.nFreeBytes ? ByteSizeText(ctx.nFreeBytes) + " free" : ""},
                 ", "));
    for (const ContextDevice& d : ctx.devices) {
        const std::string name = ContextText(d.name);
        const std::string text = DeviceText(d);
        // A device with neither a name nor any text is skipped; a name, when there is one, follows
        // "Device".
        if (!name.empty() || !text.empty())
            lines.push_back(TerminalField("Device" + (name.empty() ? std::string() : " " + name) + ": " + text));
    }
    const std::string kernel = ContextText(ctx.kernel);
    const std::string cpuModel = ContextText(ctx.cpuModel);
    std::string strCpu = cpuModel;
    // With a count of 8 the part reads "8 x MODEL", or "8 CPUs" when there is no model; with no
    // count, the model stands alone.
    if (ctx.nCpuCount != 0)
        strCpu = cpuModel.empty() ? Number(ctx.nCpuCount) + " CPUs" : Number(ctx.nCpuCount) + " x " + cpuModel;
    AddLine(lines, "Host",
            Join({kernel.empty() ? "" : "Linux " + kernel, strCpu,
                  ctx.nMemoryBytes ? ByteSizeText(ctx.nMemoryBytes) + " memory" : ""},
                 ", "));
    const std::string version = ContextText(ctx.programVersion);
    AddLine(lines, "Program", Join({version.empty() ? "" : "version " + version, ContextText(ctx.ioBackend)}, ", "));
    const std::string start = ContextText(ctx.startTime);
    const std::string end = ContextText(ctx.endTime);
    // This gives "from A to B", or either half alone when only one time is known.
    AddLine(lines, "Run", Join({start.empty() ? "" : "from " + start, end.empty() ? "" : "to " + end}, " "));
    return lines;
}
