/*
 * Runs the assignment as a state machine: each step works on the shared costs, covers and marks
 * and returns the step to run next, until step 3 finds enough starred columns. Steps 4 and 6
 * alternate until a primed zero has no star in its row; step 5 then gains one star from it and
 * goes back to step 3. Marks survive the cost changes because starred and primed cells stay
 * exactly zero. The stars left at the end are the pairs.
 */
#include "library/processing/math/Munkres.h"

#include <boost/bind/bind.hpp>

#include <limits>

Munkres::Munkres()
{
    bindSteps();
}

// _steps is not copied: its functors hold the this pointer of the object that bound them, so
// copied ones would run the steps on other.
Munkres::Munkres(const Munkres& other)
    : _costs(other._costs),
      _rows(other._rows),
      _cols(other._cols),
      _pathStart(other._pathStart),
      _rowCover(other._rowCover),
      _colCover(other._colCover),
      _path(other._path),
      _marks(other._marks)
{
    bindSteps();
}

Munkres& Munkres::operator=(const Munkres& other)
{
    if (this != &other) {
        _costs = other._costs;
        _rows = other._rows;
        _cols = other._cols;
        _pathStart = other._pathStart;
        _rowCover = other._rowCover;
        _colCover = other._colCover;
        _path = other._path;
        _marks = other._marks;
        // _steps stay bound to this object.
    }
    return *this;
}

Munkres::~Munkres() = default;

void Munkres::bindSteps()
{
    _steps.clear();
    // The order matters: do_computation uses the StepValue as index, so step_1 must sit at 0 and
    // step_6 at 5.
    _steps.push_back(boost::bind(&Munkres::step_1, this));
    _steps.push_back(boost::bind(&Munkres::step_2, this));
    _steps.push_back(boost::bind(&Munkres::step_3, this));
    _steps.push_back(boost::bind(&Munkres::step_4, this));
    _steps.push_back(boost::bind(&Munkres::step_5, this));
    _steps.push_back(boost::bind(&Munkres::step_6, this));
}

std::vector<Munkres::Pair> Munkres::do_computation()
{
    StepValue state = STEP_1;
    while (state != DONE) {
        state = _steps[state]();
    }
    std::vector<Pair> result;
    for (unsigned i = 0; i < _rows; ++i) {
        for (unsigned j = 0; j < _cols; ++j) {
            if (mark(i, j) == STAR) {
                result.emplace_back(i, j);
            }
        }
    }
    return result;
}

// Reduction: rows when there are fewer rows than columns, else columns, so
// that every line that must be assigned holds a zero.
Munkres::StepValue Munkres::step_1()
{
    if (_rows < _cols) {
        for (unsigned i = 0; i < _rows; ++i) {
            double smallest = cost(i, 0);
            for (unsigned j = 1; j < _cols; ++j) {
                if (cost(i, j) < smallest) {
                    smallest = cost(i, j);
                }
            }
            for (unsigned j = 0; j < _cols; ++j) {
                // The smallest entry minus itself is exactly 0.0, which the later == 0.0 tests
                // rely on: costs 4, 1, 3 become 3, 0, 2.
                cost(i, j) -= smallest;
            }
        }
    } else {
        for (unsigned j = 0; j < _cols; ++j) {
            double smallest = cost(0, j);
            for (unsigned i = 1; i < _rows; ++i) {
                if (cost(i, j) < smallest) {
                    smallest = cost(i, j);
                }
            }
            for (unsigned i = 0; i < _rows; ++i) {
                cost(i, j) -= smallest;
            }
        }
    }
    return STEP_2;
}

// First stars: greedy, row by row, at most one per row and column.
Munkres::StepValue Munkres::step_2()
{
    for (unsigned i = 0; i < _rows; ++i) {
        for (unsigned j = 0; j < _cols; ++j) {
            if (cost(i, j) == 0.0 && !_rowCover[i] && !_colCover[j]) {
                mark(i, j) = STAR;
                _rowCover[i] = true;
                _colCover[j] = true;
            }
        }
    }
    // The covers served above as marks for taken rows and columns; step 3 needs them empty.
    clear_covers();
    return STEP_3;
}

// Covers the columns that hold a star. Two stars never share a column, so the count is the number
// of pairs found; a 2 x 3 matrix is done at 2.
Munkres::StepValue Munkres::step_3()
{
    for (unsigned i = 0; i < _rows; ++i) {
        for (unsigned j = 0; j < _cols; ++j) {
            if (mark(i, j) == STAR) {
                _colCover[j] = true;
            }
        }
    }
    return _colCover.count() == std::min(_rows, _cols) ? DONE : STEP_4;
}

// Primes uncovered zeros one at a time. If the row already has a star, covering the row and
// uncovering the star's column keeps the star covered but opens its column to the search. Each
// such pass covers one more row, so the loop ends.
Munkres::StepValue Munkres::step_4()
{
    for (;;) {
        Pair zero;
        if (!find_a_zero(zero)) {
            return STEP_6;
        }
        mark(zero.first, zero.second) = PRIME;
        unsigned starCol = 0;
        if (!find_star_in_row(zero.first, starCol)) {
            _pathStart = zero;
            return STEP_5;
        }
        _rowCover[zero.first] = true;
        _colCover[starCol] = false;
    }
}

// Augments along the alternating path of primes and stars that starts at the
// primed zero of step 4.
Munkres::StepValue Munkres::step_5()
{
    std::size_t n = 0;
    _path[0] = _pathStart;
    unsigned row = 0;
    while (find_star_in_col(_path[n].second, row)) {
        _path[n + 1] = Pair(row, _path[n].second);
        unsigned col = 0;
        // The result needs no test: a zero in this star's column could be primed only after step 4
        // had primed one in the star's row and uncovered the column.
        find_prime_in_row(row, col);
        _path[n + 2] = Pair(row, col);
        n += 2;
    }
    // n is the index of the last cell. Even entries are primes and odd ones stars, so flipping
    // them gains one star: with n = 2, two primes become stars and one star goes.
    convert_path(n);
    clear_covers();
    erase_primes();
    return STEP_3;
}

// A cell in a covered row and an uncovered column gets +m, then -m, so a zero there returns to
// exactly zero. Doubly covered cells grow by m and uncovered ones shrink by m, the smallest to
// 0.0. Covers and marks are kept, so step 4 resumes with a new zero to find.
Munkres::StepValue Munkres::step_6()
{
    const double m = find_smallest();
    for (unsigned i = 0; i < _rows; ++i) {
        for (unsigned j = 0; j < _cols; ++j) {
            if (_rowCover[i]) {
                cost(i, j) += m;
            }
            if (!_colCover[j]) {
                cost(i, j) -= m;
            }
        }
    }
    return STEP_4;
}

bool Munkres::find_a_zero(Pair& cell) const
{
    for (unsigned i = 0; i < _rows; ++i) {
        if (_rowCover[i]) {
            continue;
        }
        for (unsigned j = 0; j < _cols; ++j) {
            if (cost(i, j) == 0.0 && !_colCover[j]) {
                cell = Pair(i, j);
                return true;
            }
        }
    }
    return false;
}

bool Munkres::find_star_in_row(unsigned row, unsigned& col) const
{
    for (col = 0; col < _cols; ++col) {
        if (mark(row, col) == STAR) {
            return true;
        }
    }
    return false;
}

bool Munkres::find_star_in_col(unsigned col, unsigned& row) const
{
    for (row = 0; row < _rows; ++row) {
        if (mark(row, col) == STAR) {
            return true;
        }
    }
    return false;
}

bool Munkres::find_prime_in_row(unsigned row, unsigned& col) const
{
    for (col = 0; col < _cols; ++col) {
        if (mark(row, col) == PRIME) {
            return true;
        }
    }
    return false;
}

double Munkres::find_smallest() const
{
    double smallest = std::numeric_limits<double>::max();
    for (unsigned i = 0; i < _rows; ++i) {
        if (_rowCover[i]) {
            continue;
        }
        for (unsigned j = 0; j < _cols; ++j) {
            if (!_colCover[j] && cost(i, j) < smallest) {
                smallest = cost(i, j);
            }
        }
    }
    return smallest;
}

void Munkres::convert_path(std::size_t count)
{
    for (std::size_t k = 0; k <= count; ++k) {
        int& m = mark(_path[k].first, _path[k].second);
        m = (m == STAR) ? NONE : STAR;
    }
}

void Munkres::erase_primes()
{
    for (int& m : _marks) {
        if (m == PRIME) {
            m = NONE;
        }
    }
}

void Munkres::clear_covers()
{
    _rowCover.reset();
    _colCover.reset();
}
