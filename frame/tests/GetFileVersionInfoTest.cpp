#include "frame/GetFileVersionInfo.h"

namespace {

win::VersionResource frenchResource()
{
    win::VersionResource r;
    const unsigned short file[4] = {1, 1, 0, 0}, product[4] = {2, 7, 3, 65535};
    std::copy(file, file + 4, r.fileVersion);
    std::copy(product, product + 4, r.productVersion);
    r.translations = {{0x040c, 0x04b0}, {0x0409, 0x04e4}};
    r.stringTables["040c04b0"] = {
        {"Comments", "Serveur de mesure"}, {"CompanyName", "Atelier"},
        {"FileDescription", "Serveur"},    {"FileVersion", "1.1.0.0"},
        {"InternalName", "Brevd"},         {"LegalCopyright", "(c) 2010"},
        {"LegalTrademarks", "TM"},         {"OriginalFilename", "Brevd.exe"},
        {"ProductName", "Tracker"},        {"ProductVersion", "2.7.3"},
        {"SpecialBuild", "nightly"},
    };
    // The table of the second translation is not the one read.
    r.stringTables["040904e4"] = {{"PrivateBuild", "english"}, {"Comments", "Measuring server"}};
    return r;
}

TEST(ReadFileVersionInfo, FieldsOfTheFirstTranslation)
{
    const win::VersionResourceRegistration registration("VersionedServer.exe", frenchResource());
    for (const std::string name : {"VersionedServer.exe", "/opt/tracker/bin/VersionedServer.exe",
                                   "C:\\Tracker\\VersionedServer.exe"}) {
        const FileVersionInfo info = readFileVersionInfo(name);
        EXPECT_EQ((std::vector<unsigned short>{1, 1, 0, 0}),
                  std::vector<unsigned short>(info.fileVersion, info.fileVersion + 4))
            << name;
        EXPECT_EQ((std::vector<unsigned short>{2, 7, 3, 65535}),
                  std::vector<unsigned short>(info.productVersion, info.productVersion + 4));
        const std::vector<std::string> texts = {
            info.comments,     info.companyName,        info.fileDescription, info.fileVersionText,
            info.internalName, info.legalCopyright,     info.legalTrademarks, info.originalFilename,
            info.productName,  info.productVersionText, info.privateBuild,    info.specialBuild};
        EXPECT_EQ((std::vector<std::string>{"Serveur de mesure", "Atelier", "Serveur", "1.1.0.0",
                                            "Brevd", "(c) 2010", "TM", "Brevd.exe", "Tracker",
                                            "2.7.3", "", "nightly"}),
                  texts);
    }
}

TEST(ReadFileVersionInfo, NumbersOnlyWithoutTranslation)
{
    win::VersionResource r = frenchResource();
    r.translations.clear();
    const win::VersionResourceRegistration registration("Bare.so", r);
    const FileVersionInfo info = readFileVersionInfo("Bare.so");
    EXPECT_EQ(1, info.fileVersion[1]);
    EXPECT_EQ(65535, info.productVersion[3]);
    EXPECT_EQ("", info.companyName);
    EXPECT_EQ("", info.fileVersionText);

    // A translation without a string table: numbers and empty texts too.
    r.translations = {{0x0407, 0x04b0}};
    const win::VersionResourceRegistration other("NoTable.so", r);
    EXPECT_EQ("", readFileVersionInfo("NoTable.so").productName);
}

TEST(ReadFileVersionInfo, FileWithoutVersionBlock)
{
    testsupport::LogCapture log("root");
    EXPECT_TRUE(testsupport::raises([] { readFileVersionInfo("Unversioned.exe"); },
                                    "The specified resource type cannot be found in the image "
                                    "file."));
    {
        const win::VersionResourceRegistration registration("Gone.exe", frenchResource());
        EXPECT_EQ("Tracker", readFileVersionInfo("Gone.exe").productName);
    }
    EXPECT_TRUE(testsupport::raises([] { readFileVersionInfo("Gone.exe"); },
                                    "The specified resource type cannot be found in the image "
                                    "file."));
}

}  // namespace
