#include <atomic>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cameras/CamfeedError.h"
#include "cameras/ImagesBuffer.h"
#include "testing/TestSupport.h"

using testsupport::errorMessage;

namespace {

// Parameters carry the sample's index, plus 1000 for each earlier sample of
// the same index, so that a test can tell which sample a parameter was.
boost::shared_ptr<ImageSample> sample(unsigned long idx, std::uintptr_t param)
{
    boost::shared_ptr<ImageSample> s(new ImageSample);
    s->setIdx(idx);
    s->setParam(reinterpret_cast<void*>(param));
    return s;
}

std::vector<unsigned long> content(ImagesBuffer& buffer)
{
    buffer.lockBuffer();
    std::vector<unsigned long> out;
    for (unsigned int pos = buffer.getBufferSize(); pos-- > 0;)
        out.push_back(buffer.getBufferContent(pos)->getIdx());
    buffer.unlockBuffer();
    return out;
}

std::vector<std::uintptr_t> takeParams(ImagesBuffer& buffer)
{
    std::vector<std::uintptr_t> out;
    while (buffer.isObsoleteParamAvailable())
        out.push_back(reinterpret_cast<std::uintptr_t>(buffer.getObsoleteParam()));
    return out;
}

// Runs steps separated by blanks: +N adds index N, L and U lock and unlock,
// CN captures N, R releases, PN reads position N, S reads the size, BN and TN
// set the buffer and transit limits, X resets. Answers the message of the
// first step that raises ("" when none); later steps are not run.
std::string run(ImagesBuffer& buffer, const std::string& steps)
{
    std::istringstream in(steps);
    std::string step;
    std::map<unsigned long, int> seen;
    while (in >> step) {
        const char op = step[0];
        const unsigned long n = step.size() > 1 ? std::stoul(step.substr(1)) : 0;
        const std::string message = errorMessage([&] {
            switch (op) {
                case '+':
                    buffer.addImage(sample(n, n + 1000 * seen[n]++));
                    break;
                case 'L':
                    buffer.lockBuffer();
                    break;
                case 'U':
                    buffer.unlockBuffer();
                    break;
                case 'C':
                    buffer.captureImage(n);
                    break;
                case 'R':
                    buffer.releaseImage();
                    break;
                case 'P':
                    buffer.getBufferContent(n);
                    break;
                case 'S':
                    buffer.getBufferSize();
                    break;
                case 'B':
                    buffer.setBufferMaxSize(n);
                    break;
                case 'T':
                    buffer.setTransitQueueMaxSize(static_cast<unsigned int>(n));
                    break;
                case 'X':
                    buffer.reset();
                    break;
                default:
                    ADD_FAILURE() << "unknown step " << step;
            }
        });
        if (!message.empty()) return message;
    }
    return "";
}

}  // namespace

TEST(ImagesBuffer, AddsDropsWrapsTransitAndCapture)
{
    const struct Case {
        const char* steps;
        std::vector<unsigned long> kept;       // indices in the buffer afterwards
        std::vector<std::uintptr_t> returned;  // obsolete parameters, oldest first
        const char* error;                     // message of the last step
    } cases[] = {
        {"+1 +2 +3 +4", {2, 3, 4}, {1}, ""},
        {"+7 +8 +9 +10", {8, 9, 10}, {7}, ""},
        {"+8 +9 +10 +20", {20}, {8, 9, 10}, ""},
        {"+100 +101 +0", {0}, {100, 101}, ""},
        // The index lag is a 32-bit difference: 0 and 1 follow 2^32 - 1.
        {"+4294967295 +0 +1", {0, 1, 4294967295}, {}, ""},
        // Locked: new samples wait in transit (limit 2) and move in at the
        // unlock (here the one after the steps).
        {"+1 L +5 +6 +7", {6, 7}, {5, 1}, ""},
        {"+1 L +2 U", {1, 2}, {}, ""},
        {"+1 L +5 +6 +7 U +8", {6, 7, 8}, {5, 1}, ""},
        {"T0 L +5 +6 U +7", {7}, {5, 6}, ""},
        {"B1 +1 +2", {2}, {1}, ""},
        // A second sample of a held index is discarded, its parameter returned.
        {"+5 +5", {5}, {1005}, ""},
        {"+8 +9 +10 L C9 U", {10}, {8}, ""},
        {"+8 +9 +10 L C9 U R", {10}, {8, 9}, ""},
        {"+8 +9 +10 L C10 U +11 +12", {11, 12}, {8, 9}, ""},
        {"+1 +2 L C2 U X", {}, {}, ""},
        // Errors change nothing.
        {"+1 C1", {1}, {}, "you must lock buffer before invoking this method"},
        {"+1 S", {1}, {}, "you must lock buffer before invoking this method"},
        {"+1 P0", {1}, {}, "you must lock buffer before invoking this method"},
        {"+1 +2 L P2", {1, 2}, {}, "invalid buffer position idx (2 greater than 2"},
        {"+1 +2 L C2 C2",
         {},
         {1},
         "one image has already been captured without having been released"},
        {"+1 +2 L C3", {1, 2}, {}, "invalid image idx"},
        {"R", {}, {}, "no image captured"},
        {"+1 L C1 R R", {}, {1}, "no image captured"},
        {"+1 B0 +2 +3 +4", {1}, {}, "buffer max size cannot equal 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        ImagesBuffer buffer(true);
        EXPECT_EQ(run(buffer, c.steps), c.error);
        buffer.unlockBuffer();
        EXPECT_EQ(content(buffer), c.kept);
        EXPECT_EQ(takeParams(buffer), c.returned);
    }
}

TEST(ImagesBuffer, NewestFirstCaptureAndObsoleteParamProtocol)
{
    ImagesBuffer buffer(true);
    run(buffer, "+8 +9 +10");
    buffer.lockBuffer();
    EXPECT_EQ(buffer.getBufferContent(0)->getIdx(), 10u);
    EXPECT_EQ(buffer.getBufferContent(2)->getIdx(), 8u);
    const auto captured = buffer.captureImage(9);
    EXPECT_EQ(captured->getIdx(), 9u);
    EXPECT_TRUE(buffer.isImageCaptured());
    EXPECT_EQ(buffer.getCapturedImage(), captured);
    buffer.unlockBuffer();
    buffer.releaseImage();
    EXPECT_FALSE(buffer.isImageCaptured());
    EXPECT_EQ(errorMessage([&] { buffer.getCapturedImage(); }), "no image captured");
    EXPECT_EQ(captured->getIdx(), 9u);  // the caller's pointer keeps it alive

    EXPECT_EQ(takeParams(buffer), (std::vector<std::uintptr_t>{8, 9}));
    EXPECT_EQ(errorMessage([&] { buffer.getObsoleteParam(); }), "no obsolete param available");

    run(buffer, "+20");                // drops 10
    buffer.keepObsoleteParams(false);  // drops the waiting parameter
    EXPECT_FALSE(buffer.areObsoleteParamsKept());
    run(buffer, "+30");
    EXPECT_EQ(errorMessage([&] { buffer.isObsoleteParamAvailable(); }),
              "obsolete params are not kept");
    EXPECT_EQ(errorMessage([&] { buffer.getObsoleteParam(); }), "obsolete params are not kept");
    buffer.keepObsoleteParams(true);
    EXPECT_FALSE(buffer.isObsoleteParamAvailable());

    EXPECT_FALSE(ImagesBuffer().areObsoleteParamsKept());
    EXPECT_EQ(ImagesBuffer().getBufferMaxSize(), 3);
    EXPECT_EQ(ImagesBuffer().getTransitQueueMaxSize(), 2u);
}

TEST(ImagesBuffer, CopiesHoldTheSameSamplesWithLocksOfTheirOwn)
{
    ImagesBuffer buffer(true);
    run(buffer, "B2 T1 +1 +2 +3 L C2");
    ImagesBuffer copy(buffer);
    EXPECT_EQ(copy.getCapturedImage(), buffer.getCapturedImage());
    EXPECT_EQ(copy.getBufferContent(0), buffer.getBufferContent(0));
    EXPECT_EQ(copy.getBufferMaxSize(), 2);
    EXPECT_EQ(copy.getTransitQueueMaxSize(), 1u);
    copy.unlockBuffer();
    copy.releaseImage();
    EXPECT_EQ(takeParams(copy), (std::vector<std::uintptr_t>{1, 2}));
    EXPECT_TRUE(buffer.isImageCaptured());
    EXPECT_EQ(takeParams(buffer), (std::vector<std::uintptr_t>{1}));

    ImagesBuffer assigned;
    assigned = buffer;
    EXPECT_TRUE(assigned.areObsoleteParamsKept());
    EXPECT_EQ(assigned.getBufferSize(), 1u);  // locked, as the source
}

// One thread adds samples and recycles the obsolete parameters, as a camera's
// acquisition thread; another locks, captures the newest sample and releases
// it, as the acquisition control. Every parameter must come back exactly once
// and captures must follow the index order.
TEST(ImagesBuffer, TwoThreadsHandEveryParameterBackOnce)
{
    const std::uintptr_t kSamples = 20000;
    ImagesBuffer buffer(true);
    std::atomic<bool> done{false};
    std::atomic<int> nCaptured{0};
    std::vector<std::uintptr_t> returned;
    std::vector<unsigned long> captured;

    // The second half runs while the consumer is known to be at work: until
    // it has captured, samples go on coming (one added while the buffer is
    // locked waits in transit for the next), each adding one to the total.
    std::uintptr_t nSamples = kSamples;
    std::thread acquisition([&] {
        for (std::uintptr_t i = 1; i <= nSamples; ++i) {
            buffer.addImage(sample(i, i));
            if (i >= kSamples / 2 && nCaptured == 0) {
                ++nSamples;
                std::this_thread::yield();
            }
            while (buffer.isObsoleteParamAvailable())
                returned.push_back(reinterpret_cast<std::uintptr_t>(buffer.getObsoleteParam()));
        }
        done = true;
    });
    std::thread consumer([&] {
        while (!done) {
            buffer.lockBuffer();
            boost::shared_ptr<ImageSample> s;
            if (buffer.getBufferSize() > 0)
                s = buffer.captureImage(buffer.getBufferContent(0)->getIdx());
            buffer.unlockBuffer();
            if (s) {
                captured.push_back(s->getIdx());
                ++nCaptured;
                buffer.releaseImage();
            }
        }
    });
    acquisition.join();
    consumer.join();

    // Flush: a last sample moves what waits in transit, capturing it drops
    // every older one.
    buffer.unlockBuffer();
    buffer.addImage(sample(nSamples + 1, nSamples + 1));
    buffer.lockBuffer();
    buffer.captureImage(nSamples + 1);
    buffer.unlockBuffer();
    buffer.releaseImage();
    for (std::uintptr_t p : takeParams(buffer)) returned.push_back(p);

    std::set<std::uintptr_t> unique(returned.begin(), returned.end());
    EXPECT_EQ(returned.size(), nSamples + 1);
    EXPECT_EQ(unique.size(), nSamples + 1);
    EXPECT_EQ(*unique.begin(), 1u);
    EXPECT_EQ(*unique.rbegin(), nSamples + 1);
    for (std::size_t k = 1; k < captured.size(); ++k) ASSERT_LT(captured[k - 1], captured[k]);
}
