#pragma once

#include <boost/dynamic_bitset.hpp>
#include <boost/function.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

// Linear assignment of a rectangular cost matrix by the Hungarian method
// (starred and primed zeros, covered rows and columns). Pairs min(rows, cols)
// rows with columns at minimum total cost; no row or column is added.
class Munkres {
public:
    // Next step to run: STEP_1 ... STEP_6, or DONE.
    enum StepValue { STEP_1 = 0, STEP_2, STEP_3, STEP_4, STEP_5, STEP_6, DONE };

    using Pair = std::pair<unsigned, unsigned>;  // (row, column)

    Munkres();
    Munkres(const Munkres& other);
    Munkres& operator=(const Munkres& other);
    ~Munkres();

    // costs[i * cols + j] is the cost of pairing row i with column j. Returns
    // the optimal pairs in increasing row order. Every call starts from fresh
    // marks, covers and path.
    template <typename CostSource>
    std::vector<Pair> solve(unsigned rows, unsigned cols, CostSource costs);

private:
    enum Mark { NONE = 0, STAR = 1, PRIME = 2 };

    StepValue step_1();
    StepValue step_2();
    StepValue step_3();
    StepValue step_4();
    StepValue step_5();
    StepValue step_6();

    std::vector<Pair> do_computation();

    bool find_a_zero(Pair& cell) const;
    bool find_star_in_row(unsigned row, unsigned& col) const;
    bool find_star_in_col(unsigned col, unsigned& row) const;
    bool find_prime_in_row(unsigned row, unsigned& col) const;
    double find_smallest() const;
    void convert_path(std::size_t count);
    void erase_primes();
    void clear_covers();
    void bindSteps();

    double& cost(unsigned i, unsigned j) { return _costs[std::size_t(i) * _cols + j]; }
    double cost(unsigned i, unsigned j) const { return _costs[std::size_t(i) * _cols + j]; }
    int& mark(unsigned i, unsigned j) { return _marks[std::size_t(i) * _cols + j]; }
    int mark(unsigned i, unsigned j) const { return _marks[std::size_t(i) * _cols + j]; }

    std::vector<double> _costs;  // rows x cols, row-major; reduced in place
    unsigned _rows = 0;
    unsigned _cols = 0;
    Pair _pathStart{0, 0};
    boost::dynamic_bitset<> _rowCover;
    boost::dynamic_bitset<> _colCover;
    std::vector<Pair> _path;
    std::vector<int> _marks;  // rows x cols, row-major, values of Mark
    std::vector<boost::function<StepValue()>> _steps;
};

template <typename CostSource>
std::vector<Munkres::Pair> Munkres::solve(unsigned rows, unsigned cols, CostSource costs)
{
    if (rows == 0 || cols == 0) {
        BOOST_THROW_EXCEPTION(std::invalid_argument("Invalid sizes"));
    }
    const std::size_t n = std::size_t(rows) * cols;
    std::vector<double> copied(n);
    for (std::size_t k = 0; k < n; ++k) {
        copied[k] = costs[k];
    }

    _rows = rows;
    _cols = cols;
    _pathStart = Pair(0, 0);
    _costs.swap(copied);
    // Nothing of a previous run survives into this one.
    _rowCover.clear();
    _rowCover.resize(rows);
    _colCover.clear();
    _colCover.resize(cols);
    _path.assign(2 * std::size_t(std::max(rows, cols)), Pair(0, 0));
    _marks.assign(n, NONE);
    return do_computation();
}
