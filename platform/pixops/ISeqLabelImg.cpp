/*
 * Labels connected groups of bright pixels by working on horizontal runs instead of single pixels.
 * update lets findRuns scan the rows; each run goes to addRun, which joins it to touching runs of
 * the row above through the union-find in _parent. Provisional labels are then compacted into
 * final ones, run sums are gathered into blobs, and the runs are painted into the output. This
 * depends on runs arriving in raster order and on startRow setting the previous-row range before a
 * row's first addRun. The public getters call resetCheck first, so they answer for the current
 * settings.
 */
#include "platform/pixops/ISeqLabelImg.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Rows read ahead of the scan (about 6 kB for a 1624-pixel row).
constexpr long long kPrefetchRows = 4;

// First x in [x, end) whose value is above thr (end when none). The vector
// forms test 32 pixels per step: background rows cost one compare per
// 32 pixels.
template <class T, class Thr>
int nextObject(const T* row, int x, int end, Thr thr)
{
    while (x < end && !(row[x] > thr)) ++x;
    // The negated test above makes a NaN pixel count as background, since NaN compares false with
    // everything.
    return x;
}

#if defined(__SSE2__)
// thr must lie in 0 to 255, as it is cut to one byte; findRuns does not call this for a negative
// threshold. The vector loop only skips blocks without an object pixel, and the scalar loop then
// finds the exact position or finishes the tail of the row.
int nextObjectU8(const std::uint8_t* row, int x, int end, int thr)
{
    const __m128i t = _mm_set1_epi8(static_cast<char>(thr));
    const __m128i zero = _mm_setzero_si128();
    // Only full blocks of 32 are loaded, so nothing at or past end is read.
    while (x + 32 <= end) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 16));
        // Saturated v - thr is 0 exactly where v <= thr.
        const __m128i over = _mm_or_si128(_mm_subs_epu8(a, t), _mm_subs_epu8(b, t));
        // The mask is 0xFFFF when all 16 merged bytes are 0, that is when no pixel is above thr.
        // With thr = 10, a 12 leaves 2 and stops the loop, while a 9 saturates to 0.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, zero)) != 0xFFFF) break;
        x += 32;
    }
    while (x < end && row[x] <= thr) ++x;
    return x;
}

#if defined(__x86_64__)
// The same search 128 pixels per step, then 32.
__attribute__((target("avx2"))) int nextObjectU8Avx2(const std::uint8_t* row, int x, int end,
                                                     int thr)
{
    const __m256i t = _mm256_set1_epi8(static_cast<char>(thr));
    // The maximum of four vectors exceeds thr exactly when some pixel of the block does, so one
    // test serves 128 pixels.
    while (x + 128 <= end) {
        const __m256i* p = reinterpret_cast<const __m256i*>(row + x);
        const __m256i m =
            _mm256_max_epu8(_mm256_max_epu8(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1)),
                            _mm256_max_epu8(_mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3)));
        const __m256i over = _mm256_subs_epu8(m, t);
        if (!_mm256_testz_si256(over, over)) break;
        x += 128;
    }
    // Narrows down the block that stopped the loop above, and also handles a tail shorter than 128
    // pixels.
    while (x + 32 <= end) {
        const __m256i over =
            _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), t);
        if (!_mm256_testz_si256(over, over)) break;
        x += 32;
    }
    while (x < end && row[x] <= thr) ++x;
    return x;
}

// Must be asked before calling the AVX2 form, whose instructions fault on a processor without
// them. The answer is kept in a local static, whose initialisation is thread-safe.
bool scanHasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

int nextObjectU16(const std::uint16_t* row, int x, int end, int thr)
{
    // Going through uint16_t keeps the bit pattern of thresholds above 32767; the saturated
    // subtraction below treats the lanes as unsigned.
    const __m128i t = _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(thr)));
    const __m128i zero = _mm_setzero_si128();
    while (x + 16 <= end) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 8));
        const __m128i over = _mm_or_si128(_mm_subs_epu16(a, t), _mm_subs_epu16(b, t));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero)) != 0xFFFF) break;
        x += 16;
    }
    while (x < end && row[x] <= thr) ++x;
    return x;
}
#endif

}  // namespace

ISeqLabelImg::ISeqLabelImg(IImage* source)
{
    if (source) setParent(source, 0);
}

ISeqLabelImg::~ISeqLabelImg() = default;

void ISeqLabelImg::setDataType(IDataType type)
{
    // update paints through 8-bit or 16-bit row pointers only, so another output type must not get
    // through. The test precedes the base call, so a refused type changes nothing.
    if (type != IDataType::UChar && type != IDataType::UShort)
        throw std::invalid_argument("Label images are UChar or UShort");
    IOpImg::setDataType(type);
}

int ISeqLabelImg::getNumberOfObjects()
{
    resetCheck();
    return static_cast<int>(_blobs.size());
}

const IBlob& ISeqLabelImg::getBlob(int label)
{
    // The update this may trigger reassigns _blobs, so a reference returned earlier must not be
    // used after a later change and resetCheck.
    resetCheck();
    if (label < 1 || static_cast<std::size_t>(label) > _blobs.size())
        throw std::out_of_range("No blob of that label");
    return _blobs[static_cast<std::size_t>(label - 1)];
}

// Finds the root of a label and shortens the path on the way by pointing visited labels at their
// grandparents. For the chain 5 -> 4 -> 2 -> 1, find(5) sets the parent of 5 to 2 and returns 1.
// It ends because addRun links a label only to a smaller one.
unsigned int ISeqLabelImg::find(unsigned int label)
{
    unsigned int* parent = _parent.data();
    while (parent[label] != label) {
        parent[label] = parent[parent[label]];
        label = parent[label];
    }
    return label;
}

// Appends a run of row y and joins it to the 8-connected runs of row y - 1
// (runs [_prevBegin, _prevEnd)); a run touching none starts a new label.
// Roots are the smallest provisional label of their set.
void ISeqLabelImg::addRun(int y, int x0, int x1, double sumG, double sumGX, double maxG)
{
    // 0 stands for no label found yet; it cannot clash with a real label, since entry 0 of _parent
    // is the background.
    unsigned int label = 0;
    // Skip the previous row's runs that end left of this one; they cannot
    // touch the later runs of this row either.
    while (_prevBegin < _prevEnd && _runs[_prevBegin].x1 + 1 < x0) ++_prevBegin;
    // The margin of one pixel admits diagonal contact: run 5 to 7 touches a run ending at 4 or
    // starting at 8, but not one starting at 9. _prevBegin stays on the touched runs, because the
    // last of them may reach the next run of this row too.
    for (std::size_t k = _prevBegin; k < _prevEnd && _runs[k].x0 <= x1 + 1; ++k) {
        const unsigned int other = find(_runs[k].label);
        if (label == 0) {
            label = other;
        } else if (other != label) {
            // The larger root is always hung under the smaller, so no parent exceeds its label.
            // update needs this to resolve the labels in one ascending pass.
            if (other < label) {
                _parent[label] = other;
                label = other;
            } else {
                _parent[other] = label;
            }
        }
    }
    // The new label is the index of its own entry, which makes it a root.
    if (label == 0) {
        label = static_cast<unsigned int>(_parent.size());
        _parent.push_back(label);
    }
    _runs.push_back(Run{y, x0, x1, label, sumG, sumGX, maxG});
}

template <class T>
void ISeqLabelImg::findRuns(const IImage& source, const Region& r)
{
    // The region is cut to the source in 64-bit arithmetic. Whatever falls outside is background
    // and yields no runs.
    const long long x0 = std::max<long long>(r.x, 0);
    const long long y0 = std::max<long long>(r.y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(r.x) + r.width, source.getWidth());
    const long long y1 =
        std::min<long long>(static_cast<long long>(r.y) + r.height, source.getHeight());
    if (x0 >= x1 || y0 >= y1 || source.getData() == nullptr) return;
    const int begin = static_cast<int>(x0), end = static_cast<int>(x1);
    const double t = intensityThreshold;
    // Nothing is above NaN, and converting its floor to int further down would be undefined.
    if (std::isnan(t)) return;

    std::size_t rowBegin = _runs.size();
    // Region rows start at 0, so this value cannot pass for the row just above the first one.
    int rowY = INT_MIN;
    auto startRow = [&](int y) {
        // The last runs count as the previous row only if they lie directly above. After runs in
        // row 3 and none in row 4, row 5 gets an empty range and cannot join across the gap.
        if (rowY == y - 1) {
            _prevBegin = rowBegin;
            _prevEnd = _runs.size();
        } else {
            _prevBegin = _prevEnd = 0;
        }
        rowBegin = _runs.size();
        rowY = y;
    };

    if constexpr (std::is_integral_v<T>) {
#if defined(__x86_64__)
        const bool avx2 = scanHasAvx2();
#endif
        // v > t  <=>  v > floor(t) for integer v; the sums are exact.
        const double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
        const double highest = static_cast<double>(std::numeric_limits<T>::max());
        // No value of T can exceed such a threshold; returning here also bounds what the next line
        // converts to int.
        if (t >= highest) return;
        // t = 10.5 gives thr = 10, so 11 is an object pixel and 10 is not. A threshold below the
        // range of T becomes lowest - 1, for example -1 for bytes, which lets all pixels through.
        const int thr = t < lowest ? static_cast<int>(lowest) - 1 : static_cast<int>(std::floor(t));
        const long long ox = r.x;
        // The image is mostly cold (a new frame each pair): rows ahead are
        // asked for while this one is scanned.
        const std::size_t rowBytes = static_cast<std::size_t>(end - begin) * sizeof(T);
        for (long long sy = y0; sy < y1; ++sy) {
            const T* row = source.row<T>(static_cast<int>(sy));
            const int y = static_cast<int>(sy - r.y);
            // Stops the look-ahead at the last row of the clipped region, so that no row beyond it
            // is addressed.
            if (sy + kPrefetchRows < y1) {
                const T* next = source.row<T>(static_cast<int>(sy + kPrefetchRows)) + begin;
                const char* ahead = reinterpret_cast<const char*>(next);
                for (std::size_t b = 0; b < rowBytes; b += 64) __builtin_prefetch(ahead + b);
            }
            bool started = false;
            int x = begin;
            while (true) {
#if defined(__SSE2__)
                if constexpr (std::is_same_v<T, std::uint8_t>) {
#if defined(__x86_64__)
                    // With thr = -1 the pixel at x is already an object pixel. The search must be
                    // skipped, because -1 cut to a byte would read as 255 and find nothing.
                    if (thr >= 0)
                        x = avx2 ? nextObjectU8Avx2(row, x, end, thr)
                                 : nextObjectU8(row, x, end, thr);
#else
                    x = thr >= 0 ? nextObjectU8(row, x, end, thr) : x;
#endif
                } else if constexpr (std::is_same_v<T, std::uint16_t>) {
                    x = thr >= 0 ? nextObjectU16(row, x, end, thr) : x;
                } else {
                    x = nextObject(row, x, end, thr);
                }
#else
                x = nextObject(row, x, end, thr);
#endif
                if (x >= end) break;
                const int start = x;
                // sgx is summed with image columns and shifted to region columns once per run: a
                // pixel of value 3 at column 105 with ox = 100 gives 315 - 300 = 15, which is 3
                // times 5.
                long long sg = 0, sgx = 0;
                int mx = static_cast<int>(row[x]);
                for (; x < end && static_cast<int>(row[x]) > thr; ++x) {
                    const long long g = row[x];
                    sg += g;
                    sgx += g * x;
                    mx = std::max(mx, static_cast<int>(row[x]));
                }
                if (!started) {
                    // Called only once a run is found, so a row without object pixels leaves rowY
                    // behind and shows up as a gap.
                    startRow(y);
                    started = true;
                }
                addRun(y, static_cast<int>(start - ox), static_cast<int>(x - 1 - ox),
                       static_cast<double>(sg), static_cast<double>(sgx - ox * sg),
                       static_cast<double>(mx));
            }
        }
    } else {
        for (long long sy = y0; sy < y1; ++sy) {
            const T* row = source.row<T>(static_cast<int>(sy));
            const int y = static_cast<int>(sy - r.y);
            bool started = false;
            int x = begin;
            while (true) {
                // Floating-point pixels are compared with the threshold itself, not its floor. A
                // NaN pixel ends a run, as it is not above t.
                x = nextObject(row, x, end, t);
                if (x >= end) break;
                const int start = x;
                double sg = 0.0, sgx = 0.0, mx = static_cast<double>(row[x]);
                for (; x < end && row[x] > t; ++x) {
                    const double g = static_cast<double>(row[x]);
                    sg += g;
                    sgx += g * static_cast<double>(x - r.x);
                    mx = std::max(mx, g);
                }
                if (!started) {
                    startRow(y);
                    started = true;
                }
                addRun(y, start - r.x, x - 1 - r.x, sg, sgx, mx);
            }
        }
    }
}

void ISeqLabelImg::update()
{
    const IImage& source = sourceImage();
    const Region r = inputRegion(source);
    const IDataType type = outputType(IDataType::UShort);
    // The largest label that the output type can hold.
    const unsigned int cap = type == IDataType::UChar ? 255u : 65535u;

    _runs.clear();
    _parent.assign(1, 0u);  // label 0 is the background
    _prevBegin = _prevEnd = 0;
    pixops_detail::visitDataType(source.getDataType(), [&](auto tag) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(tag)>>;
        findRuns<T>(source, r);
    });

    // Final labels in the order of the roots, that is of each blob's first run.
    const std::size_t provisional = _parent.size();
    _final.assign(provisional, 0u);
    unsigned int count = 0;
    // A root is never larger than its members, so _final[root] is set before they need it: parents
    // 1, 1, 3 for labels 1, 2, 3 give final labels 1, 1, 2. Once count reaches cap, further roots
    // get 0 and their members inherit it.
    for (unsigned int l = 1; l < provisional; ++l) {
        const unsigned int root = find(l);
        if (root == l)
            _final[l] = count < cap ? ++count : 0u;
        else
            _final[l] = _final[root];
    }

    _blobs.assign(count, IBlob{});
    for (const Run& run : _runs) {
        const unsigned int label = _final[run.label];
        if (label == 0) continue;
        IBlob& b = _blobs[label - 1];
        // A run holds at least one pixel, so area 0 means that this is the blob's first run, which
        // sets the box and maximum instead of widening them.
        if (b.area == 0) {
            b.xmin = run.x0;
            b.xmax = run.x1;
            b.ymin = b.ymax = run.y;
            b.maxGrey = run.maxG;
        } else {
            b.xmin = std::min(b.xmin, run.x0);
            b.xmax = std::max(b.xmax, run.x1);
            b.ymax = run.y;  // runs come in row order
            b.maxGrey = std::max(b.maxGrey, run.maxG);
        }
        b.area += static_cast<unsigned int>(run.x1 - run.x0 + 1);
        b.sum += run.sumG;
        b.sumX += run.sumGX;
        // All pixels of a run share one y, so its grey sum times y is the sum of g y.
        b.sumY += run.sumG * run.y;
    }

    // The previous output: only the runs it labelled are cleared.
    const ISize size(r.width, r.height);
    // Painting below writes object runs only, so background pixels must be 0 beforehand. Clearing
    // just the old runs achieves that if the buffer is the object's own and still has the same
    // size and type; the size also keeps the old coordinates within bounds.
    if (getData() != nullptr && getSize() == size && getDataType() == type &&
        !getBuffer().isBorrowed() && _labelledValid) {
        for (const Run& run : _labelled) {
            if (type == IDataType::UChar) {
                std::uint8_t* out = row<std::uint8_t>(run.y);
                std::fill(out + run.x0, out + run.x1 + 1, std::uint8_t{0});
            } else {
                std::uint16_t* out = row<std::uint16_t>(run.y);
                std::fill(out + run.x0, out + run.x1 + 1, std::uint16_t{0});
            }
        }
    } else {
        allocate(size, type);
    }
    // Emptied only after the clearing above has used it, then refilled with what this run paints.
    // Runs of blobs beyond the cap are neither painted nor recorded.
    _labelled.clear();
    for (const Run& run : _runs) {
        const unsigned int label = _final[run.label];
        if (label == 0) continue;
        _labelled.push_back(run);
        if (type == IDataType::UChar) {
            std::uint8_t* out = row<std::uint8_t>(run.y);
            std::fill(out + run.x0, out + run.x1 + 1, static_cast<std::uint8_t>(label));
        } else {
            std::uint16_t* out = row<std::uint16_t>(run.y);
            std::fill(out + run.x0, out + run.x1 + 1, static_cast<std::uint16_t>(label));
        }
    }
    _labelledValid = true;
}
