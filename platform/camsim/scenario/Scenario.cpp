/*
 * Turns the text of a scenario into a Scenario and puts it to work on the simulated bus.
 * parseScenario hands each line that has words to readLine, whose helpers fill one shared Parse;
 * this remembers the current body and acts, so the order of lines carries meaning. A refused line
 * travels as a std::runtime_error with its number, to which loadScenario adds the path.
 * installScenario loads the bus and then gives the cameras their views of the scene;
 * installScenarioFromEnvironment does so at most once in the process and logs errors instead of
 * throwing them.
 */
#include "platform/camsim/scenario/Scenario.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/camsim/Bus.h"
#include "platform/camsim/CamSimLog.h"

namespace camsim {

namespace {

[[noreturn]] void fail(int line, const std::string& what)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// A finite number: "nan", "inf" and what a double cannot hold are refused.
double number(int line, const std::string& word)
{
    double v = 0.0;
    std::size_t used = 0;
    try {
        // used receives the count of characters read: "12ms" gives 2 of 4 and is refused below.
        // "inf" and "nan" are read without an exception, so isfinite has to catch them.
        v = std::stod(word, &used);
    } catch (const std::out_of_range&) {
        fail(line, "number out of range: \"" + word + "\"");
    } catch (const std::invalid_argument&) {
        used = 0;
    }
    if (used == 0 || used != word.size()) fail(line, "not a number: \"" + word + "\"");
    if (!std::isfinite(v)) fail(line, "not a finite number: \"" + word + "\"");
    return v;
}

// The values after the key, exactly `count` of them.
std::vector<double> values(int line, const std::string& key, const std::vector<std::string>& w,
                           std::size_t count)
{
    // Word 0 is the key, hence count + 1. A count of 0 accepts a bare key such as "hidden" and
    // refuses any word after it.
    if (w.size() != count + 1)
        fail(line, "\"" + key + "\" takes " + std::to_string(count) + " values");
    std::vector<double> v;
    for (std::size_t i = 1; i < w.size(); ++i) v.push_back(number(line, w[i]));
    return v;
}

// Reads six doubles from v with no length check, so the caller must have settled the count. A
// keyframe passes v.data() + 1 of its 7 values to step over the time.
MatrixTH rigid(const double* v) { return MatrixTH(v[0], v[1], v[2], v[3], v[4], v[5]); }

}  // namespace

Scenario::Scenario() : camera0Pose(6), stereo(6)
{
    for (int i = 0; i < 6; ++i) camera0Pose[i] = stereo[i] = 0.0;
}

MatrixTH Scenario::worldFromCam0() const { return rigid(camera0Pose.data()); }

Scene Scenario::scene() const
{
    Scene s;
    // at() throws std::out_of_range when there are fewer than two cameras, as in a Scenario that
    // was only default constructed.
    for (int k = 0; k < 2; ++k) s.setCameraParams(k, cameras.at(k).params);
    // The scenario stores camera 0's pose in the world, while the scene takes the opposite
    // direction, hence the inverse.
    s.setCam0FromWorld(MatrixTH(worldFromCam0().inverse()));
    s.setStereoTransform(stereo);
    s.addBody(probe);
    for (const RigidBody& b : bodies) s.addBody(b);
    s.lighting() = lighting;
    return s;
}

// The pointer leads into this Scenario: it ends with it, and changing bodies can invalidate it.
const RigidBody* Scenario::body(const std::string& name) const
{
    if (probe.name() == name) return &probe;
    for (const RigidBody& b : bodies)
        if (b.name() == name) return &b;
    return nullptr;
}

const std::vector<Cue>* Scenario::pressesOf(const std::string& act) const
{
    auto it = presses.find(act);
    if (it == presses.end()) {
        // Only the part before the first colon is tried as a fallback: with presses under "a"
        // alone, "a:b" and "a:b:c" both find them, but "a:b:c" does not try "a:b".
        const std::size_t colon = act.find(':');
        if (colon != std::string::npos) it = presses.find(act.substr(0, colon));
    }
    return it == presses.end() ? nullptr : &it->second;
}

BusDescription Scenario::bus() const
{
    BusDescription b;
    for (const ScenarioCamera& c : cameras) b.cameras.push_back(modelDescription(c.model, c.serial, c.bus));
    return b;
}

namespace {

using Words = std::vector<std::string>;

// The words of a line, a '#' and what follows it left out.
Words wordsOf(std::string raw)
{
    // The cut is made even inside a word, so "period 20#ms" reads as "period 20". A line with only
    // a comment yields no words.
    const std::size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    Words w;
    for (std::string word; words >> word;) w.push_back(word);
    return w;
}

// A scenario being read, with what the checks across lines need.
struct Parse {
    // body and motions point into s, so a Parse must stay where it is, uncopied, while lines are
    // being read.
    Scenario s;
    std::set<int> paramsSeen;
    std::set<std::uint32_t> serials;
    // Holding "probe" from the start refuses a body of that name, which Scenario::body would never
    // reach because it tests the probe first.
    std::set<std::string> bodyNames{"probe"};
    RigidBody* body = nullptr;     // the probe until a "body" line
    std::vector<Motion*> motions;  // the acts' motions, none: the body's own
    std::vector<std::string> acts; // the acts of the lines, none outside one

    RigidBody& current() { return body ? *body : s.probe; }
    std::vector<Motion*> currentMotions()
    {
        return motions.empty() ? std::vector<Motion*>{&current().motion()} : motions;
    }
};

void readCamera(Parse& p, int line, const Words& w)
{
    if (w.size() < 6 || w[2] != "bus" || w[4] != "model")
        fail(line, "\"camera\" takes: <serial> bus <n> model <name>");
    const double serial = number(line, w[1]);
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined. The comparison then refuses fractions: 7.5 comes back as 7 and differs.
    if (!(serial > 0 && serial <= 0xFFFFFFFFu) || serial != static_cast<std::uint32_t>(serial))
        fail(line, "bad serial number \"" + w[1] + "\"");
    if (!p.serials.insert(static_cast<std::uint32_t>(serial)).second)
        fail(line, "camera " + w[1] + " listed twice");
    if (p.s.cameras.size() == 2) fail(line, "more than two cameras");
    ScenarioCamera c;
    c.serial = static_cast<std::uint32_t>(serial);
    const double bus = number(line, w[3]);
    if (!(bus >= 0 && bus <= INT_MAX) || bus != std::floor(bus))
        fail(line, "bad bus number \"" + w[3] + "\"");
    c.bus = static_cast<int>(bus);
    // A model name may hold spaces: words from the sixth on are joined by one space each, so
    // "model A   B" gives "A B".
    for (std::size_t i = 5; i < w.size(); ++i) c.model += (i > 5 ? " " : "") + w[i];
    p.s.cameras.push_back(c);
}

void readCameraParams(Parse& p, int line, const Words& w)
{
    const std::vector<double> v = values(line, w[0], w, 11);
    if (v[0] != 0 && v[0] != 1) fail(line, "camera 0 or 1");
    const int k = static_cast<int>(v[0]);
    // A camera's number is its place in the list, so its own line must come first: with one camera
    // read, k = 1 fails here.
    if (static_cast<int>(p.s.cameras.size()) <= k) fail(line, "camera-params before its camera");
    if (!p.paramsSeen.insert(k).second) fail(line, "camera-params of camera " + w[1] + " twice");
    p.s.cameras[k].params = Vector(v.data() + 1, 10);
}

void readTarget(Parse& p, int line, const Words& w)
{
    const std::vector<double> v = values(line, w[0], w, 5);
    if (!(v[3] > 0)) fail(line, "target radius must be positive");
    SceneTarget t;
    for (int i = 0; i < 3; ++i) t.position[i] = v[i];
    t.radius = v[3];
    t.reflectance = v[4];
    // Targets belong to the body and not to an act, so a target line after an act line still adds
    // to the whole body.
    p.current().addTarget(t);
}

// A body's motion: keyframes, turns, shifts, pivot, repeat period, hidden
// and staying; false for another key.
bool readMotion(Parse& p, int line, const Words& w)
{
    const std::string& key = w[0];
    // The line is applied to each motion in force: after "act a b" a keyframe goes to both. The
    // list is never empty, so an unknown key returns false in the first round, before anything has
    // changed.
    for (Motion* m : p.currentMotions()) {
        if (key == "keyframe") {
            const std::vector<double> v = values(line, key, w, 7);
            m->addKeyframe(v[0], rigid(v.data() + 1));
        } else if (key == "turn" || key == "shift") {
            const std::vector<double> v = values(line, key, w, key == "turn" ? 5 : 4);
            // Checked for each motion by itself: among several acts, one without a keyframe is
            // enough to refuse the line.
            if (m->empty()) fail(line, "\"" + key + "\" needs a keyframe before it");
            if (key == "shift") {
                m->addShift(v[0], v.data() + 1);
            } else {
                if (!(v[1] * v[1] + v[2] * v[2] + v[3] * v[3] > 0)) fail(line, "a turn needs an axis");
                m->addTurn(v[0], v.data() + 1, v[4]);
            }
        } else if (key == "pivot") {
            const std::vector<double> v = values(line, key, w, 3);
            if (m->hasPivot()) fail(line, "\"pivot\" given twice");
            m->setPivot(v[0], v[1], v[2]);
        } else if (key == "period") {
            const double period = values(line, key, w, 1)[0];
            if (!(period >= 0)) fail(line, "negative period");
            m->setRepeatPeriod(period);
        } else if (key == "hidden" || key == "stays" || key == "offstage") {
            // Called only for its check that no word follows the key.
            values(line, key, w, 0);
            if (key == "hidden")
                m->setHidden(true);
            else if (key == "stays")
                m->setStays(true);
            else
                m->setOffstage(true);
        } else {
            return false;
        }
    }
    return true;
}

// Bodies, acts and the operator's presses; false for another key.
bool readActs(Parse& p, int line, const Words& w)
{
    const std::string& key = w[0];
    if (key == "body") {
        if (w.size() != 2) fail(line, "\"body\" takes a name");
        if (!p.bodyNames.insert(w[1]).second) fail(line, "body \"" + w[1] + "\" given twice");
        p.s.bodies.emplace_back(w[1]);
        // emplace_back may move the bodies to new storage and leave older pointers dangling, so
        // body is taken afresh and the motions are dropped. With the acts cleared too, a press
        // needs a new act line.
        p.body = &p.s.bodies.back();
        p.motions.clear();
        p.acts.clear();
    } else if (key == "act") {
        if (w.size() < 2) fail(line, "\"act\" takes one name or more");
        // Replaces the acts in force. Only a body line empties them again, so a body's own motion
        // has to be written before its first act.
        p.acts.assign(w.begin() + 1, w.end());
        p.motions.clear();
        for (const std::string& act : p.acts) p.motions.push_back(&p.current().actMotion(act));
    } else if (key == "press") {
        if (w.size() != 3 || (w[2] != "first" && w[2] != "second" && w[2] != "third"))
            fail(line, "\"press\" takes: <ms> first|second|third");
        if (p.acts.empty()) fail(line, "\"press\" outside an act");
        const double ms = number(line, w[1]);
        if (!(ms >= 0)) fail(line, "negative time");
        for (const std::string& act : p.acts) {
            // Presses are filed by act name alone: lines under the same act of different bodies
            // fill one list.
            std::vector<Cue>& cues = p.s.presses[act];
            // Keeps the list sorted, with equal times in file order: if 100 and 300 are held, 200
            // lands between them and a second 100 right after the first.
            const auto at = std::upper_bound(cues.begin(), cues.end(), ms,
                                             [](double v, const Cue& c) { return v < c.ms; });
            cues.insert(at, Cue{ms, w[2]});
        }
    } else {
        return false;
    }
    return true;
}

// The lighting and the rendering of the frames; false for another key.
bool readLighting(SceneLighting& l, int line, const Words& w)
{
    const std::string& key = w[0];
    if (key == "background") {
        l.background = values(line, key, w, 1)[0];
    } else if (key == "reference-ms") {
        l.referenceMs = values(line, key, w, 1)[0];
        if (!(l.referenceMs > 0)) fail(line, "reference-ms must be positive");
    } else if (key == "lit") {
        if (w.size() != 2 || (w[1] != "always" && w[1] != "strobe"))
            fail(line, "\"lit\" takes always or strobe");
        l.alwaysLit = w[1] == "always";
    } else if (key == "noise") {
        const std::vector<double> v = values(line, key, w, 2);
        // The upper bound is 2^64, the first value the seed's type cannot hold, so the cast below
        // is defined. It drops a fraction: 7.9 becomes seed 7.
        if (!(v[0] >= 0) || !(v[1] >= 0 && v[1] < 18446744073709551616.0)) fail(line, "bad noise");
        l.noiseSigma = v[0];
        l.noiseSeed = static_cast<std::uint64_t>(v[1]);
    } else if (key == "supersampling") {
        const double n = values(line, key, w, 1)[0];
        if (!(n >= 1 && n <= 64) || n != static_cast<int>(n)) fail(line, "supersampling 1 to 64");
        l.supersampling = static_cast<int>(n);
    } else {
        return false;
    }
    return true;
}

// Needs at least one word. The helpers after the plain keys return false only for a key they do
// not know, so a line is reported as unknown when all three have declined it.
void readLine(Parse& p, int line, const Words& w)
{
    Scenario& s = p.s;
    const std::string& key = w[0];
    if (key == "camera") {
        readCamera(p, line, w);
    } else if (key == "camera-params") {
        readCameraParams(p, line, w);
    } else if (key == "camera0-pose") {
        s.camera0Pose = Vector(values(line, key, w, 6).data(), 6);
    } else if (key == "stereo") {
        s.stereo = Vector(values(line, key, w, 6).data(), 6);
    } else if (key == "target") {
        readTarget(p, line, w);
    } else if (key == "frame-rate") {
        s.frameRate = values(line, key, w, 1)[0];
        if (!(s.frameRate > 0)) fail(line, "frame-rate must be positive");
        // The head's bus carries a frame in one cycle of 125 us at the most.
        if (s.frameRate > 8000) fail(line, "frame-rate at most 8000");
    } else if (!readMotion(p, line, w) && !readActs(p, line, w) && !readLighting(s.lighting, line, w)) {
        fail(line, "unknown key \"" + key + "\"");
    }
}

}  // namespace

Scenario parseScenario(const std::string& text)
{
    Parse p;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counted before empty lines are skipped, so that messages give the line's true place in
        // the text.
        ++line;
        const Words w = wordsOf(raw);
        if (!w.empty()) readLine(p, line, w);
    }
    // What is missing shows only after the last line, so these errors carry that line's number, or
    // 0 for an empty text.
    if (p.s.cameras.size() != 2) fail(line, "two cameras needed");
    for (int k = 0; k < 2; ++k)
        if (!p.paramsSeen.count(k)) fail(line, "no camera-params for camera " + std::to_string(k));
    return p.s;
}

Scenario loadScenario(const std::string& path)
{
    // Binary mode keeps carriage returns, which do no harm: wordsOf splits at white space and they
    // count as such.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read scenario \"" + path + "\"");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return parseScenario(text.str());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

void installScenario(const Scenario& scenario)
{
    // Built before the bus is touched: with fewer than two cameras this throws and the bus keeps
    // its state. It also guarantees that cameras[k] below exists.
    const Scene scene = scenario.scene();
    Bus& bus = Bus::instance();
    bus.load(scenario.bus());
    for (int k = 0; k < 2; ++k)
        if (const std::shared_ptr<Camera> c = bus.camera(scenario.cameras[k].serial))
            c->setFrameSource(scene.frameSource(k));
}

void installScenarioFromEnvironment()
{
    static std::once_flag once;
    // Exceptions are caught inside the callable, so a failed installation counts as done and is
    // not tried again; one that escaped would let the next caller run it anew. Callers arriving
    // meanwhile wait until it ends.
    std::call_once(once, [] {
        const char* path = std::getenv("TRACKER_CAMSIM_SCENARIO");
        if (!path || !*path) return;
        try {
            installScenario(loadScenario(path));
            LOG4CPLUS_INFO(g_camSimLogger, "scenario " << path << " installed");
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_camSimLogger, "scenario not installed: " << e.what());
        }
    });
}

}  // namespace camsim
