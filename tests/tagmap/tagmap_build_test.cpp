#include <QPointer>
#include <QTimer>

#include "tagmap_fixture.h"

namespace {

// Marks where each build of a map starts and where it ends.
class Build_log_host : public Recording_host {
public:
    void reset_idle_time() override { builds << "start"; }
    void adapt_mdiform_to_child(QWidget*) override { builds << "end"; }
    QStringList builds;
};

using Tagmap_build = Tagmap_window_test;

TEST_F(Tagmap_build, ARefreshDuringTheBuildsYieldRebuildsAfterItNotInsideIt) {
    add("Books", "Art", "a");
    add("Books", "Art", "b");
    QPointer<f_tagmap> map = Open("Books: Art");
    ASSERT_TRUE(map);
    ASSERT_EQ(Captions(map).join(' ').toStdString(), "a b");
    int refreshes = 0;
    {
        Build_log_host log;
        // The refresh broadcast reaches the map inside the build's own yield, after another window added an item.
        QTimer::singleShot(0, map, [&] {
            ++refreshes;
            add("Books", "Art", "c");
            map->Rinfresca();
        });
        map->Build_panels();
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(log.builds.join(' ').toStdString(), "start end start end");
    }
    Set_tagmap_host(&host);
    ASSERT_TRUE(map);
    EXPECT_EQ(Captions(map).join(' ').toStdString(), "a b c") << "the requested build has run";
    EXPECT_FALSE(map->VL_rebuilding);
}

}  // namespace
