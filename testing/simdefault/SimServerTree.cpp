/*
 * Builds on disk what the programs of a simulated setup read: registry values, a data tree, stored
 * settings, texts, meshes and a recent session. prepareServerTree goes first, because it points
 * this process at the registry store that the later registry and settings writes rely on, and
 * makes folders that installTipDatabase does not make itself. The settings functions fetch a
 * group, change a few fields and save, so their calls can follow one another. The text installers
 * share the one TxtData instance and leave it cleared. The checksum of defaultTrajectory ties the
 * guided trajectory's file to the simulated head. nearestOnPath and distanceToPath write nothing:
 * they search the probe's scripted path for the moment nearest to a point.
 */
#include "testing/simdefault/SimServerTree.h"

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "bodies/stiffset/Stiffset.h"
#include "frame/TipDB.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/camsim/scenario/Scenario.h"
#include "platform/win/Registry.h"
#include "scalebar/ScaleBar.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/LocalTime.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/SBTargetsColl.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/LogWorkSettings.h"
#include "settings/OisSettings.h"
#include "settings/OmbrelMonitorSettings.h"
#include "settings/Settings.h"
#include "settings/StereoCalibSettings.h"
#include "settings/TipCalibSettings.h"
#include "support/admin/WendrixProductReg.h"
#include "support/lang/TxtData.h"
#include "testing/ScaleBarScenes.h"
#include "testing/simdefault/SimDefaultFiles.h"
#include "vision/sightkit/Point3DProj.h"

namespace simdefault {

namespace fs = boost::filesystem;

std::string programFolder()
{
    // The link leads to the running executable whatever the working directory or argv[0], so paths
    // built on it hold wherever the program is started from.
    boost::system::error_code failed;
    const fs::path self = fs::read_symlink("/proc/self/exe", failed);
    if (failed)
        throw std::runtime_error("cannot find this program's own file: " + failed.message());
    return self.parent_path().string();
}

std::string dataFolder()
{
    // The ".." parts are resolved in the text alone, without touching the disk: a folder that does
    // not exist gives a path and no error here. languageTexts tests for it before use.
    return (fs::path(programFolder()) / TRACKER_DATA_FROM_BIN).lexically_normal().string();
}

// Builds the path and creates nothing. Whoever sets the store root must take it from here, so that
// separate runs with the same data home meet in one store.
std::string registryStoreRoot(const std::string& dataHome)
{
    return (fs::path(dataHome) / "tracker" / "registry").string();
}

namespace {

// The texts of the installation's data, one folder per language.
fs::path languageTexts()
{
    const fs::path folder = fs::path(dataFolder()) / "lang";
    if (!fs::is_directory(folder))
        throw std::runtime_error("the language texts' folder \"" + folder.string() +
                                 "\" does not exist");
    return folder;
}

// The bar delivered with the head, in its two calibration positions: each
// file's bar is named as the file (without its extension), which tells the
// recognition how the bar is held, level ("horiz") or steep ("45deg").
void installScaleBar(const fs::path& folder)
{
    fs::create_directories(folder);
    // The stem drops the extension, so the name inside each file and the file's own name come from
    // one string and cannot drift apart.
    for (const std::string& file :
         {StereoCalibSettings::buildXYName(kSimBarName), StereoCalibSettings::buildZName(kSimBarName)})
        scalebarscene::bar(fs::path(file).stem().string()).save((folder / file).string());
}

}  // namespace

void prepareServerTree(const std::string& dataHome, const std::string& root,
                       const std::string& serverAppPath)
{
    // This must precede the first key access: the store root is state of the whole process, and
    // the keys below are created in the store it names.
    win::setRegistryStoreRoot(registryStoreRoot(dataHome));
    win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
    // The same variable is parent and result, so each round goes one level deeper: SOFTWARE first,
    // then the next name inside it, down to CONFIG. After the loop key is the CONFIG key, where
    // the two values go.
    for (const char* name : {"SOFTWARE", "Tolvane 3D", kProduct, kProductVersion, "CONFIG"})
        if (win::regCreateKey(key, name, win::RegAccess::ReadWrite, key) != win::RegStatus::Ok)
            throw std::runtime_error(std::string("cannot create the registry key ") + name);
    if (win::regSetString(key, "ServerAppPath", serverAppPath) != win::RegStatus::Ok ||
        win::regSetString(key, "Data path", root) != win::RegStatus::Ok)
        throw std::runtime_error("cannot write the registry values");
    const fs::path r(root);
    fs::create_directories(r / "config");
    fs::create_directories(r / "lang" / "EN");
    // On a case-sensitive file system "log" and "Log" are two folders. storeWarmSession puts its
    // session in the lower-case one.
    fs::create_directories(r / "log");
    fs::create_directories(r / "Log");
    for (const char* sub :
         {"data/referentials", "data/stylii", "data/calibration sticks", "data/trajectories",
          "data/sensor"})
        fs::create_directories(r / sub);
    installScaleBar(r / "data" / g_scaleBarDirName);
    installServerTexts(root);
}

void installServerTexts(const std::string& root)
{
    const fs::path folder = fs::path(root) / "lang" / "EN";
    fs::create_directories(folder);
    // The copy comes before the load below, which is given this same tree as its root and finds
    // the text there. Overwriting lets the function run again on an existing tree.
    fs::copy_file(languageTexts() / "EN" / "Brevon_EN.txt", folder / "Brevon_EN.txt",
                  fs::copy_options::overwrite_existing);
    // The server reads the archive form; the process's text tables are left
    // as they were found: empty.
    TxtData& texts = TxtData::getInstance();
    texts.clear();
    texts.setRoot(root);
    texts.setLanguage("EN");
    texts.loadDomainFromText("Brevon");
    // The result is kept rather than tested at once, so that the tables are cleared on the failing
    // path too before the exception leaves.
    const bool saved = texts.saveDomain("Brevon");
    texts.clear();
    if (!saved) throw std::runtime_error("cannot write the server's texts under " + folder.string());
}

void installViewerTexts(const std::string& root)
{
    TxtData& texts = TxtData::getInstance();
    texts.clear();
    texts.setRoot(root);
    bool saved = true;
    for (const char* language : {"EN", "FR"}) {
        const fs::path folder = fs::path(root) / "lang" / language;
        const std::string file = std::string("KorvoViewer_") + language + ".txt";
        fs::create_directories(folder);
        fs::copy_file(languageTexts() / language / file, folder / file,
                      fs::copy_options::overwrite_existing);
        texts.setLanguage(language);
        texts.loadDomainFromText("KorvoViewer");
        // saveDomain stands left of the && so that it runs even after an earlier domain failed.
        // With the operands swapped, one failure would skip the remaining saves.
        saved = texts.saveDomain("KorvoViewer") && saved;
        // Clearing between rounds keeps one language's entries out of the next one's archive. The
        // root is given again afterwards, so the loop does not depend on what clear leaves of it.
        texts.clear();
        texts.setRoot(root);
    }
    // The texts of its settings pages, message windows and rigid-body
    // creation window (English only).
    for (const std::string domain : {"PrefPages", "Widgetry", "BodyForge"}) {
        // No folder is created here: the loop above has already made lang/EN in its first round,
        // so it has to stay ahead of this one.
        const fs::path folder = fs::path(root) / "lang" / "EN";
        const std::string file = domain + "_EN.txt";
        fs::copy_file(languageTexts() / "EN" / file, folder / file,
                      fs::copy_options::overwrite_existing);
        texts.setLanguage("EN");
        texts.loadDomainFromText(domain);
        saved = texts.saveDomain(domain) && saved;
        texts.clear();
        texts.setRoot(root);
    }
    texts.clear();
    if (!saved) throw std::runtime_error("cannot write the operator program's texts under " + root);
}

// The values have the same names as the server's but lie under another version key, 3.1 instead of
// 1.1, so neither program's entries replace the other's. The store root is not set here; the
// caller must have done it.
void prepareStylusProgram(const std::string& root, const std::string& serverAppPath)
{
    win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
    for (const char* name : {"SOFTWARE", "Tolvane 3D", kProduct, kStylusProgramVersion, "CONFIG"})
        if (win::regCreateKey(key, name, win::RegAccess::ReadWrite, key) != win::RegStatus::Ok)
            throw std::runtime_error(std::string("cannot create the registry key ") + name);
    if (win::regSetString(key, "ServerAppPath", serverAppPath) != win::RegStatus::Ok ||
        win::regSetString(key, "Data path", root) != win::RegStatus::Ok)
        throw std::runtime_error("cannot write the stylus program's registry values");
    const fs::path folder = fs::path(root) / "lang" / "EN";
    fs::create_directories(folder);
    fs::copy_file(languageTexts() / "EN" / "WandGen2_EN.txt", folder / "WandGen2_EN.txt",
                  fs::copy_options::overwrite_existing);
    TxtData& texts = TxtData::getInstance();
    texts.clear();
    texts.setRoot(root);
    texts.setLanguage("EN");
    texts.loadDomainFromText("WandGen2");
    const bool saved = texts.saveDomain("WandGen2");
    texts.clear();
    if (!saved) throw std::runtime_error("cannot write the stylus program's texts under " + folder.string());
}

void storeViewerServerPath(const std::string& serverProgram)
{
    admin::WendrixProductReg reg;
    // The setters choose the access and the key, so they all come before open; the value is
    // written between open and close. The value is the path of a program, whereas
    // prepareServerTree is given a folder under the same value name.
    reg.setModeReadOnly(false);
    reg.setProduct("KorvoViewer");
    reg.setVersion(1, 1);
    reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    reg.setNature(admin::WendrixProductReg::SOFTWARE);
    reg.setDomain(admin::WendrixProductReg::CONFIG);
    reg.open();
    reg.setValue("ServerAppPath", serverProgram);
    reg.close();
}

void storeServerSettings(unsigned int port, bool allowWarmingMeasure)
{
    AppSettings stored(kProduct, kProductVersion, kProductId);
    OisSettings ois;
    // The group is fetched before it is changed, so the fields not named here go back as they were
    // fetched. Handing over a fresh OisSettings would replace them with its defaults.
    stored.getSettings(OAData::SETTINGS_OIS, &ois);
    ois._nCommPort = port;
    ois._sServerAddress = "127.0.0.1";
    stored.setSettings(OAData::SETTINGS_OIS, &ois);
    // The cameras expose as long as the simulated lighting needs.
    CameraProcessingSettings camera;
    stored.getSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    // Default and maximum get the same 10000 us, so the default does not lie above the maximum.
    camera._nDefaultExposureTime = kExposureUs;
    camera._nDefaultExposureMax = kExposureUs;
    stored.setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    OmbrelMonitorSettings monitor;
    stored.getSettings(OAData::SETTINGS_OMBREL_MONITOR, &monitor);
    monitor._bAllowWarmingMeasure = allowWarmingMeasure;
    stored.setSettings(OAData::SETTINGS_OMBREL_MONITOR, &monitor);
    // One save covers the three groups set above; without it the changes would stay in this
    // object.
    if (!stored.saveSettings()) throw std::runtime_error("cannot save the settings");
}

void storeDetectionStatusLevel(unsigned int level)
{
    AppSettings stored(kProduct, kProductVersion, kProductId);
    LogWorkSettings work;
    stored.getSettings(OAData::SETTINGS_LOG_WORK, &work);
    work._detectStatusLevel = level;
    stored.setSettings(OAData::SETTINGS_LOG_WORK, &work);
    if (!stored.saveSettings()) throw std::runtime_error("cannot save the settings");
}

void storeFreeVolumeCalibration(const std::string& root)
{
    // The bar itself is in every tree (installScaleBar).
    (void)root;
    // These fields are other ones than the detection counts that storeSimulatedWorkflows changes
    // in the same group. As both fetch before they set, neither undoes the other.
    AppSettings stored(kProduct, kProductVersion, kProductId);
    StereoCalibSettings calib;
    stored.getSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    calib._sbName = kSimBarName;
    calib._bAllowFreeCalib = true;
    stored.setSettings(OAData::SETTINGS_STEREO_CALIB, &calib);
    if (!stored.saveSettings()) throw std::runtime_error("cannot save the settings");
}

std::string boxesXFile(const std::vector<MeshBox>& boxes)
{
    // Each face twice, once in each winding, with its outward normal: the
    // mesh shows whichever faces the viewer culls.
    static const int kAxes[6][3] = {{0, 1, 2}, {0, 1, 2}, {1, 2, 0}, {1, 2, 0}, {2, 0, 1}, {2, 0, 1}};
    // The parts grow in separate streams because the file states each count before its list, and
    // the counts are known only after the loops. A box adds 24 vertices, 12 faces, 12 normals and
    // one material: three boxes give 72, 36, 36 and 3.
    std::ostringstream pos, faces, normals, normalFaces, materials, list;
    pos.setf(std::ios::fixed);
    pos.precision(6);
    normals.setf(std::ios::fixed);
    normals.precision(1);
    materials.setf(std::ios::fixed);
    materials.precision(6);
    std::size_t vertex = 0, face = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const MeshBox& box = boxes[b];
        for (int f = 0; f < 6; ++f) {
            // The face normal to axis n, on side +1 or -1; u and v span it.
            const int n = kAxes[f][2], u = kAxes[f][0], v = kAxes[f][1];
            const double side = f % 2 ? -1.0 : 1.0;
            // The corners go round the face in order, so that consecutive indices form its
            // outline. A row-by-row order would give a crossed quad.
            const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                double p[3];
                p[n] = box.centre[n] + side * box.edges[n] / 2;
                p[u] = box.centre[u] + c[0] * box.edges[u] / 2;
                p[v] = box.centre[v] + c[1] * box.edges[v] / 2;
                // The comma goes before each entry but the first, so no comma trails the last. The
                // semicolon that closes the whole list is added when the file is put together.
                pos << (vertex ? ",\n  " : "  ") << p[0] << ";" << p[1] << ";" << p[2] << ";";
                ++vertex;
            }
            double normal[3] = {0, 0, 0};
            normal[n] = side;
            for (int w = 0; w < 2; ++w) {
                // Both windings get the same outward normal. It is written once per face, so
                // normals and faces share their numbering and the normal's index is simply the
                // face number: face 3 refers to it as "4;3,3,3,3;".
                normals << (face ? ",\n  " : "  ") << normal[0] << ";" << normal[1] << ";" << normal[2] << ";";
                // The four corners just written are the last four vertices. For the second side of
                // the first box vertex is 8 and v0 is 4, giving the quads 4,5,6,7 and 7,6,5,4.
                const std::size_t v0 = vertex - 4;
                const std::string quad = w == 0 ? std::to_string(v0) + "," + std::to_string(v0 + 1) + "," +
                                                      std::to_string(v0 + 2) + "," + std::to_string(v0 + 3)
                                                : std::to_string(v0 + 3) + "," + std::to_string(v0 + 2) + "," +
                                                      std::to_string(v0 + 1) + "," + std::to_string(v0);
                faces << (face ? ",\n  " : "  ") << "4;" << quad << ";";
                normalFaces << (face ? ",\n   " : "   ") << "4;" << face << "," << face << "," << face << ","
                            << face << ";";
                // Each face names its material by the box's number, which works because exactly
                // one material is written per box, in the same order.
                list << (face ? ",\n   " : "   ") << b;
                ++face;
            }
        }
        materials << "   Material {\n    " << box.colour[0] << ";" << box.colour[1] << ";" << box.colour[2]
                  << ";1.000000;;\n    10.000000;\n    0.000000;0.000000;0.000000;;\n"
                  << "    0.000000;0.000000;0.000000;;\n   }\n";
    }
    std::ostringstream out;
    // The counts here must match the lists that follow them. The frame's matrix is the identity,
    // so the coordinates stay as the boxes gave them.
    out << "xof 0303txt 0032\n"
        << "Frame Root {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n"
        << " Mesh Boxes {\n  " << vertex << ";\n" << pos.str() << ";\n  " << face << ";\n" << faces.str()
        << ";\n  MeshNormals {\n  " << face << ";\n" << normals.str() << ";\n  " << face << ";\n"
        << normalFaces.str() << ";\n  }\n  MeshMaterialList {\n   " << boxes.size() << ";\n   " << face
        << ";\n" << list.str() << ";;\n" << materials.str() << "  }\n }\n}\n";
    return out.str();
}

namespace {

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream os(path.string(), std::ios::binary | std::ios::trunc);
    os << text;
    // Closing before the test brings out errors of the last buffered bytes. A file that could not
    // be opened fails the same test.
    os.close();
    if (!os) throw std::runtime_error("cannot write \"" + path.string() + "\"");
}

}  // namespace

void installGuideMeshes(const std::string& where)
{
    const fs::path folder(where);
    fs::create_directories(folder);
    const double bar[3] = {0.9, 0.55, 0.1}, marker[3] = {0.8, 0.1, 0.1};
    // Mesh z is the scene's y: the bar stands at y = -500 mm, where the
    // guide's camera looks.
    const double z = -0.7;
    // The axis is the mesh's: 0 is the scene's x, 2 its y and 1 its z, hence along(2) for the y
    // file and along(1) for the z ones. At 0.0014 units per mm the bar is 1.4 / 0.0014 = 1000 mm
    // long and 0.056 / 0.0014 = 40 mm thick.
    const auto along = [&](int axis) {
        MeshBox b{{0, 0, z}, {0.056, 0.056, 0.056}, {bar[0], bar[1], bar[2]}};
        b.edges[axis] = 1.4;
        return b;
    };
    // The marker sits near the +y end of the upright bar, from 0.53 to 0.67 of its 0.7. The side
    // shifts it along mesh z, to -0.64 for 1 and -0.76 for -1, just far enough to stand out from
    // the bar while still touching it.
    const auto mark = [&](double side) {
        return MeshBox{{0, 0.6, z + side * 0.06}, {0.07, 0.14, 0.07}, {marker[0], marker[1], marker[2]}};
    };
    writeText(folder / "body_x_sb.x", boxesXFile({along(0)}));
    writeText(folder / "body_y_sb.x", boxesXFile({along(2)}));
    writeText(folder / "body_z_down_sb.x", boxesXFile({along(1), mark(1)}));
    writeText(folder / "body_z_up_sb.x", boxesXFile({along(1), mark(-1)}));
    // This mesh is in millimetres, unlike the bars. The beam reaches from -400 to 400, and the
    // boxes at -340 and 340, 120 wide, end flush with it.
    writeText(folder / "brevon.x", boxesXFile({{{0, 0, 0}, {800, 60, 60}, {0.35, 0.35, 0.45}},
                                               {{-340, 0, 0}, {120, 120, 120}, {0.2, 0.2, 0.25}},
                                               {{340, 0, 0}, {120, 120, 120}, {0.2, 0.2, 0.25}}}));
}

std::string defaultTrajectory()
{
    // The volume (x, y and z ranges, the information value last), then the
    // bricks of 200 mm that the scenario's bar acts are made for: a 1000 mm
    // bar level along x and along y at 2 m, then at 45 degrees rising along
    // y both ways.
    const std::string head = std::string("Calibration trajectory\n3\n") +
                             "-1000;1000;-800;800;1200;3000;0;0;0;" + std::to_string(kGuidedInfoValue) + "\n";
    std::string targets;
    for (const TrajectoryTarget& t : kGuidedTargets) {
        // A target becomes one line with the edge repeated after each box; the first one gives
        // "8;X;-500;0;2000;200;500;0;2000;200".
        targets += std::to_string(t.measures) + ";" + t.axis;
        for (const int* box : {t.box1, t.box2}) {
            for (int i = 0; i < 3; ++i) targets += ";" + std::to_string(box[i]);
            targets += ";" + std::to_string(t.edge);
        }
        targets += "\n";
    }
    // The checksum is made in two passes: the text is first read with 0 in the checksum's place,
    // then written again with the value computed from what was read. Head and targets must be the
    // same strings in both passes, or the number would not belong to the file.
    std::istringstream in(head + "0\n" + targets);
    SBTargetsColl coll;
    in >> coll;
    return head + std::to_string(coll.computeChecksum()) + "\n" + targets;
}

unsigned short defaultTrajectoryChecksum()
{
    // Reads the number back out of the finished text instead of computing it anew, so the head
    // gets exactly what the trajectory's file states.
    std::istringstream in(defaultTrajectory());
    SBTargetsColl coll;
    in >> coll;
    return coll.getChecksum();
}

void storeGuidedCalibration(const std::string& root)
{
    storeFreeVolumeCalibration(root);
    const fs::path folder = fs::path(root) / "data" / g_trajectoryDirName;
    fs::create_directories(folder);
    // The name stem must stay the one the stored settings refer to, since nothing here writes it
    // into them.
    writeText(folder / (std::string(kGuidedTrajectory) + g_sbTrajectoryFileExt), defaultTrajectory());
    installGuideMeshes((fs::path(root) / "data" / "cad files").string());
}

void installSimulatedHead(const std::string& root, const camsim::Scenario& scenario)
{
    HeadFiles head;
    head.memoryImages = true;
    // The head carries this checksum whether or not storeGuidedCalibration has written the
    // trajectory's file. A change to kGuidedTargets therefore reaches both, but a tree made
    // earlier needs its head and trajectory written again together.
    head.trajectoryChecksum = defaultTrajectoryChecksum();
    writeFiles(scenario, (fs::path(root) / kSimFolder).string(), head);
}

void storeClientSettings(const std::string& root, unsigned int port)
{
    admin::WendrixProductReg reg;
    reg.setModeReadOnly(false);
    reg.setProduct("KorvoViewer");
    reg.setVersion(1, 1);
    reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    reg.setNature(admin::WendrixProductReg::SOFTWARE);
    reg.setDomain(admin::WendrixProductReg::CONFIG);
    reg.open();
    reg.setValue("Data path", root);
    reg.close();

    // This starts from the defaults, not from the server's stored group, so the port has to be the
    // one given to storeServerSettings for the client to find the server.
    OisSettings settings;
    settings._sServerAddress = "127.0.0.1";
    settings._nCommPort = port;
    const fs::path config = fs::path(root) / "config";
    fs::create_directories(config);
    const std::string path = (config / "configOSP.cfg").string();
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    save(os, BINARY_ARCHIVE, &settings);
    os.close();
    if (!os) throw std::runtime_error("cannot write \"" + path + "\"");
}

namespace {

// The server's own writer of a session's last date.
struct SessionDates : OmbrelSurvey {
    using OmbrelSurvey::writeLastDate;
};

}  // namespace

std::string storeWarmSession(const std::string& root)
{
    // The time is taken once, so that the folder's name and the last date written into the session
    // agree.
    const boost::posix_time::ptime now = conductor::localNow();
    const fs::path session =
        fs::path(root) / "log" / (std::string(g_sessionDirPrefix) + conductor::isoBasic(now));
    for (const char* sub : {g_styliiDirName, g_surveySensorDirName, g_configDirName})
        fs::create_directories(session / sub);
    SessionDates survey;
    // The folder must be set before writeWarmData, which is given no path of its own.
    survey.setDataFolder(session.string());
    if (!survey.writeWarmData(kCam0Temperature, kCam1Temperature, 0) ||
        !survey.writeLastDate(session, now))
        throw std::runtime_error("cannot write the session " + session.string());
    return session.string();
}

void installRigidBodies(const std::string& root, const camsim::Scenario& scenario)
{
    const fs::path folder = fs::path(root) / "data" / "referentials";
    fs::create_directories(folder);
    Rb::Stiffset probe = rigidBody(scenario);
    probe.setFilename((folder / "probe.rb").string());
    probe.save();
    // The reference frame is optional: without it the probe's body alone is written, and the check
    // below asks for no second file.
    if (scenario.body(kReferenceBody)) {
        Rb::Stiffset reference = bodyOf(scenario, kReferenceBody);
        reference.setFilename((folder / "reference.rb").string());
        reference.save();
    }
    if (!fs::exists(folder / "probe.rb") || (scenario.body(kReferenceBody) && !fs::exists(folder / "reference.rb")))
        throw std::runtime_error("cannot write the rigid bodies in " + folder.string());
}

void storeSimulatedWorkflows()
{
    AppSettings stored(kProduct, kProductVersion, kProductId);
    TipCalibSettings tip;
    stored.getSettings(OAData::SETTINGS_TIP_CALIB, &tip);
    tip._posDetectionCount = kTipCalibrationPoses;
    // 150 poses may take up to 300 tries, so half of the tries can fail before the limit is
    // reached.
    tip._maxTryCount = 2 * kTipCalibrationPoses;
    stored.setSettings(OAData::SETTINGS_TIP_CALIB, &tip);
    StereoCalibSettings stereo;
    stored.getSettings(OAData::SETTINGS_STEREO_CALIB, &stereo);
    stereo._xySbDetectionCount = kFreeVolumeMeasures;
    stereo._zSbDetectionCount = kFreeVolumeMeasures;
    stored.setSettings(OAData::SETTINGS_STEREO_CALIB, &stereo);
    // The simulated head's temperature never moves: read every
    // kTemperatureReadingSeconds while it is analysed, so that the warm
    // session ends the analysis a few seconds after the start.
    CameraProcessingSettings camera;
    // storeServerSettings changes the exposure in this same group. Fetching it first keeps that
    // exposure; a fresh CameraProcessingSettings would put the defaults back.
    stored.getSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    camera._nTemperatureAnalysisPeriod = kTemperatureReadingSeconds;
    stored.setSettings(OAData::SETTINGS_CAMERA_PROCESSING, &camera);
    if (!stored.saveSettings()) throw std::runtime_error("cannot save the settings");
}

void installTipDatabase(const std::string& root)
{
    // The stylus folder is not created here: prepareServerTree must have made it.
    const std::string path = (fs::path(root) / "data" / "stylii" / kTipDBFile).string();
    TipDB db = tipDatabase();
    if (!db.save(path)) throw std::runtime_error("cannot write \"" + path + "\"");
}

// Searches in two passes: steps of 1 ms over one period, then steps of 0.001 ms around the best of
// them. With the nearest moment at 1234.4 ms, the first pass stops at 1234 and the second looks
// from 1233 to 1235. The path has to be smooth at the scale of a millisecond, or a nearer spot
// between two coarse steps could be passed over.
PathPoint nearestOnPath(const camsim::Scenario& scenario, const double* point, const double* tip,
                        const double* dir)
{
    // The scenario gives poses in the world, while the point is in the sensor's frame. This factor
    // goes on the left, so that a body point is taken to the world first and then to the sensor.
    const MatrixTH toSensor = sensorFromWorld(scenario);
    auto at = [&](double ms) {
        const MatrixTH pose(toSensor * scenario.probe.poseAt(ms));
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double x =
                pose[i][0] * tip[0] + pose[i][1] * tip[1] + pose[i][2] * tip[2] + pose[i][3];
            d2 += (x - point[i]) * (x - point[i]);
        }
        return std::sqrt(d2);
    };
    const double period = scenario.probe.repeatPeriod();
    // Starting from the distance at time 0 gives a valid result even when the period is 0 and the
    // loop does not run. The strict comparison keeps the earliest of equally near steps.
    double best = at(0.0), bestMs = 0.0;
    for (double ms = 0.0; ms < period; ms += 1.0)
        if (at(ms) < best) best = at(ms), bestMs = ms;
    // Finer around the best millisecond.
    const double coarseMs = bestMs;
    for (double ms = coarseMs - 1.0; ms <= coarseMs + 1.0; ms += 0.001)
        if (at(ms) < best) best = at(ms), bestMs = ms;
    PathPoint p;
    p.distance = best;
    const MatrixTH pose(toSensor * scenario.probe.poseAt(bestMs));
    // A direction turns with the body but does not shift, so the translation column pose[i][3],
    // used for the tip above, is left out. The result is not normalised: it is as long as dir.
    for (int i = 0; i < 3; ++i)
        p.direction[i] = pose[i][0] * dir[0] + pose[i][1] * dir[1] + pose[i][2] * dir[2];
    return p;
}

double distanceToPath(const camsim::Scenario& scenario, const double* point, const double* tip)
{
    // The search itself does not use the direction, so a zero vector is enough; the direction that
    // comes back is zero and is dropped.
    const double none[3] = {0.0, 0.0, 0.0};
    return nearestOnPath(scenario, point, tip, none).distance;
}

}  // namespace simdefault
