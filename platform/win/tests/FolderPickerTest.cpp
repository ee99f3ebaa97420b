#include "platform/win/FolderPicker.h"

#include <gtest/gtest.h>

TEST(FolderPicker, CancelledWithoutADialogAndAnswersThroughTheInstalledOne)
{
    EXPECT_FALSE(win::pickFolder("Choose", "/tmp").has_value());

    std::string seenTitle, seenInitial;
    win::setFolderPicker([&](const std::string& title, const std::string& initial) {
        seenTitle = title;
        seenInitial = initial;
        return std::optional<std::string>("/data/run1");
    });
    EXPECT_EQ("/data/run1", win::pickFolder("Choose", "/tmp").value_or(""));
    EXPECT_EQ("Choose", seenTitle);
    EXPECT_EQ("/tmp", seenInitial);

    win::setFolderPicker(
        [](const std::string&, const std::string&) { return std::optional<std::string>(); });
    EXPECT_FALSE(win::pickFolder("Choose", "").has_value());

    win::setFolderPicker({});
    EXPECT_FALSE(win::pickFolder("Choose", "").has_value());
}
