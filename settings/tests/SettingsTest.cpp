#include <gtest/gtest.h>

#include <sstream>

#include "settings/OisSettings.h"

TEST(OisSettings, DefaultText)
{
    OisSettings s;
    EXPECT_EQ(s.toString(), "EN; 1 8001 127.0.0.1; 0 1 1");
    for (int type = 0; type < 3; ++type) {
        std::stringstream buf;
        s._nCommPort = 77;
        save(buf, ArchiveType(type), &s);
        Settings* p = nullptr;
        load(buf, ArchiveType(type), p);
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(*p != s) << buf.str();
        std::cout << buf.str() << "\n";
        delete p;
    }
}
