// The four age presets: what each sets, and what every preset leaves alone.

#include "config/policy/AgePresets.h"
#include "shared/ContentCategories.h"
#include "tests/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

// Looks up the button's index by its name in contentButtons() and reads the same index of
// p.Content. An unknown name records a non-fatal failure and returns false, so the remaining
// checks still run.
bool contentDown(const EditedPolicy& p, const char* name)
{
    for (std::size_t i = 0; i < kContentButtonCount; ++i) {
        if (contentButtons()[i].name == QLatin1String(name))
            return p.Content[i];
    }
    ADD_FAILURE() << "no content button " << name;
    return false;
}

// One row per preset. The name also names the instantiated tests, and storedWeek is the totalWeek
// text that toRow should write from weekHours and weekMinutes, for example 1 and 20 giving
// "01:20".
struct PresetCase {
    const char* name;
    AgePosition position;
    QTime breakEvery, pauseLong, inADay;
    int weekHours, weekMinutes;
    bool gamesPoliticsOff, drivesLocked;
    const char* storedWeek;
};

class AgePresetTest : public ::testing::TestWithParam<PresetCase> {};

TEST_P(AgePresetTest, SetsTheAgeGroupsValues)
{
    const PresetCase& c = GetParam();
    EditedPolicy p;
    // These three controls start switched on so that the test can see the preset turn each of them
    // off.
    p.setOtherAct(true);
    p.EnableTimeInet = true;
    p.LockDesktop = true;

    applyAgePreset(p, c.position);

    // Every preset picks the message action: ShowMes is set and OtherAct is cleared, together with
    // both the daily and the weekly limit.
    EXPECT_TRUE(p.EnableTime && p.EnableBreak && p.ShowMes && !p.OtherAct && p.InAday && p.AtWeek);
    EXPECT_EQ(p.TimeBreak, c.breakEvery);
    EXPECT_EQ(p.LongBreak, c.pauseLong);
    EXPECT_EQ(p.InADayH, c.inADay);
    EXPECT_EQ(p.WeekH, c.weekHours);
    EXPECT_EQ(p.WeekMin, c.weekMinutes);
    EXPECT_TRUE(p.EnableInet && p.UseContent && p.EnableTraf);
    EXPECT_EQ(p.trafVal, 100);
    EXPECT_FALSE(p.EnableTimeInet);
    // Categories B1 to B6 are down for every preset, while B7 and B8 depend on the age group.
    for (const char* name : {"B1", "B2", "B3", "B4", "B5", "B6"})
        EXPECT_TRUE(contentDown(p, name)) << name;
    EXPECT_EQ(contentDown(p, "B7"), c.gamesPoliticsOff);
    EXPECT_EQ(contentDown(p, "B8"), c.gamesPoliticsOff);
    EXPECT_TRUE(p.DisTaskman && p.DisableMS && p.DisCP && p.DisReg && p.DisRun && p.DisTime && p.LockScreen);
    EXPECT_EQ(p.LockUSB, c.drivesLocked);
    EXPECT_EQ(p.LockCD, c.drivesLocked);
    EXPECT_FALSE(p.LockDesktop);
    // The weekly limit is stored as hours and minutes with two digits each, so 10 h 0 min becomes
    // "10:00".
    EXPECT_EQ(toRow(p, QStringLiteral("kid")).totalWeek, QString::fromLatin1(c.storedWeek));
}

TEST_P(AgePresetTest, LeavesTheRestAlone)
{
    // busyPolicy sets every control away from its default, so any field the preset touched would
    // differ from the copy in before.
    EditedPolicy p = test::busyPolicy();
    const EditedPolicy before = p;

    applyAgePreset(p, GetParam().position);

    EXPECT_EQ(p.TimeGrid, before.TimeGrid);
    EXPECT_EQ(p.EnableWeekend, before.EnableWeekend);
    EXPECT_EQ(p.TimeBonus, before.TimeBonus);
    EXPECT_EQ(p.MesEdit, before.MesEdit);
    EXPECT_EQ(p.OtherActList, before.OtherActList);
    EXPECT_EQ(p.TimeInetB, before.TimeInetB);
    EXPECT_EQ(p.TimeInetE, before.TimeInetE);
    EXPECT_EQ(p.EnableFolders, before.EnableFolders);
    EXPECT_EQ(p.FolderList, before.FolderList);
    EXPECT_EQ(p.EnableDenyAll, before.EnableDenyAll);
    EXPECT_EQ(p.EnableProgs, before.EnableProgs);
    EXPECT_EQ(p.ProgsList, before.ProgsList);
    EXPECT_EQ(p.ProgsDenyList, before.ProgsDenyList);
    EXPECT_EQ(p.ProgsInetList, before.ProgsInetList);
    EXPECT_EQ(p.InetWhiteList, before.InetWhiteList);
    EXPECT_EQ(p.UseSites, before.UseSites);
    // The other Content entries are set by the preset and checked in the test above, so only this
    // index is compared here.
    EXPECT_EQ(p.Content[kAddContentButton], before.Content[kAddContentButton]);
}

// The lambda names each instantiation after its case, which gives test names such as
// LeavesTheRestAlone/Age5to8.
INSTANTIATE_TEST_SUITE_P(Presets, AgePresetTest,
                         ::testing::Values(PresetCase{"Age15to17", AgePosition::Age15to17, QTime(1, 0), QTime(0, 20),
                                                      QTime(3, 0), 20, 0, false, false, "20:00"},
                                           PresetCase{"Age12to14", AgePosition::Age12to14, QTime(0, 30), QTime(0, 40),
                                                      QTime(2, 0), 10, 0, true, true, "10:00"},
                                           PresetCase{"Age9to11", AgePosition::Age9to11, QTime(0, 10), QTime(0, 40),
                                                      QTime(0, 45), 1, 20, true, true, "01:20"},
                                           PresetCase{"Age5to8", AgePosition::Age5to8, QTime(0, 10), QTime(1, 0),
                                                      QTime(0, 30), 1, 0, true, true, "01:00"}),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST(AgePresets, OlderThenYoungerPutsGamesAndPoliticsDownAndLocksTheDrives)
{
    EditedPolicy p;
    applyAgePreset(p, AgePosition::Age15to17);
    // If the older preset had already set these, the check that follows would prove nothing, so
    // the test stops here.
    ASSERT_FALSE(contentDown(p, "B7") || contentDown(p, "B8") || p.LockUSB || p.LockCD);
    applyAgePreset(p, AgePosition::Age12to14);
    // The younger preset must actively put these down and lock the drives, not merely leave the
    // older preset's values in place.
    EXPECT_TRUE(contentDown(p, "B7") && contentDown(p, "B8") && p.LockUSB && p.LockCD);
}

TEST(AgePresets, CustomModeChangesNothingAndSaysSo)
{
    EditedPolicy p = test::busyPolicy();
    applyAgePreset(p, AgePosition::Custom);
    // Comparison uses EditedPolicy's operator==, so every field must be left as busyPolicy set it.
    EXPECT_TRUE(p == test::busyPolicy());
    EXPECT_EQ(ageDescription(AgePosition::Custom), QStringLiteral("Custom settings"));
    EXPECT_EQ(agePositionLabel(AgePosition::Custom), QStringLiteral("Custom mode"));
    // The description of an age preset begins with its school label.
    EXPECT_TRUE(ageDescription(AgePosition::Age9to11).startsWith(QStringLiteral("Elementary School: ")));
}

}  // namespace
}  // namespace keldrin::config
