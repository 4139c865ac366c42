/*
 * Checks that PostCommand queues command ids to a CCommandTarget widget as posted events.
 * OnCommand sees them only when the posted events are delivered, and then in posting order,
 * including when they were posted from another thread. Ordinary widget events still reach the
 * QWidget base without touching OnCommand. The menu command ids are pinned to fixed numbers.
 */
#include "platform/qt/Commands.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// Records each id passed to OnCommand, so tests can compare both the contents and the order.
class CRecordingTarget final : public CCommandTarget<QWidget>
{
public:
    std::vector<uint32_t> ids;

protected:
    void OnCommand(uint32_t nId) override { ids.push_back(nId); }
};
}

TEST(Commands, PostedCommandsAreHandledInPostingOrder)
{
    CRecordingTarget target;
    PostCommand(&target, ID_FILE_SAVE);
    PostCommand(&target, ID_APP_EXIT);
    PostCommand(&target, ID_FILE_NEW);
    EXPECT_TRUE(target.ids.empty()) << "commands wait for the event loop";
    QCoreApplication::sendPostedEvents(&target);
    // These are the numbers of ID_FILE_SAVE, ID_APP_EXIT and ID_FILE_NEW: 57603 is 0xE103, 57665
    // is 0xE141 and 57600 is 0xE100.
    EXPECT_EQ(target.ids, (std::vector<uint32_t>{0xE103, 0xE141, 0xE100}));
}

TEST(Commands, CommandsPostedFromAnotherThreadKeepTheirOrder)
{
    CRecordingTarget target;
    std::thread worker([&] {
        PostCommand(&target, ID_FILE_SAVE);
        PostCommand(&target, ID_APP_EXIT);
    });
    // Joining first guarantees that both posts are queued before delivery starts.
    worker.join();
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(target.ids, (std::vector<uint32_t>{ID_FILE_SAVE, ID_APP_EXIT}));
}

TEST(Commands, OtherEventsReachTheBaseClass)
{
    CRecordingTarget target;
    target.resize(40, 30);
    target.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(target.isVisible());
    // Resizing and showing generate events of their own, but none of them may arrive as a command.
    EXPECT_TRUE(target.ids.empty());
}

TEST(Commands, IdsKeepTheirMenuValues)
{
    const struct
    {
        uint32_t id;
        uint32_t value;
    } cases[] = {
        {ID_FILE_NEW, 57600},     {ID_FILE_OPEN, 57601},         {ID_FILE_SAVE, 57603},
        {ID_FILE_SAVE_AS, 57604}, {ID_FILE_MRU_FILE1, 57616},    {ID_APP_ABOUT, 57664},
        {ID_APP_EXIT, 57665},     {ID_HELP_FINDER, 57667},       {ID_HELP, 57670},
        {ID_DEFAULT_HELP, 57671}, {ID_FILE_EXPORT_IMAGE, 32794}, {ID_VIEW_SCALE_FACTOR, 32797},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Each id must equal its number, so any renumbering fails here.
        EXPECT_EQ(c.id, c.value);
    }
}
