/*
 * Implements two DuckDB aggregates that find the time of a group's smallest or largest value.
 * DuckDB drives the callbacks: each group state starts unset, update() offers it the rows,
 * combine() merges partial states, and finalize() writes the times. Both row and state merging go
 * through offer(), so they follow the same rule for ties.
 */
#include "log/earliestextremes.h"

#include <cstdint>

namespace {

struct Extreme
{
    double value;
    int64_t time;
    bool isSet;
};

enum class Kind { Smallest, Largest };

// Of equal values the earlier time wins, whichever arrives first: value 5 at time 30, then 5 at
// time 10, leaves time 10.
template<Kind kind>
inline void offer(Extreme &extreme, double value, int64_t time)
{
    const bool better = kind == Kind::Smallest ? value < extreme.value : value > extreme.value;
    if (!extreme.isSet || better || (value == extreme.value && time < extreme.time))
        extreme = Extreme {value, time, true};
}

// DuckDB allocates this many bytes per state. No destructor is registered for them, so Extreme
// must not come to own resources.
idx_t stateSize(duckdb_function_info)
{
    return sizeof(Extreme);
}

// The zeros are placeholders that isSet keeps out of comparisons; otherwise 0.0 would beat a true
// minimum of 3.0.
void initialize(duckdb_function_info, duckdb_aggregate_state state)
{
    *reinterpret_cast<Extreme *>(state) = Extreme {0.0, 0, false};
}

template<Kind kind>
void update(duckdb_function_info, duckdb_data_chunk input, duckdb_aggregate_state *states)
{
    const idx_t rows = duckdb_data_chunk_get_size(input);
    // Column 0 is the time and column 1 the value, in the order in which registerOne() adds the
    // parameters.
    duckdb_vector timeVector = duckdb_data_chunk_get_vector(input, 0);
    duckdb_vector valueVector = duckdb_data_chunk_get_vector(input, 1);
    const auto *times = static_cast<const int64_t *>(duckdb_vector_get_data(timeVector));
    const auto *values = static_cast<const double *>(duckdb_vector_get_data(valueVector));
    uint64_t *timeValidity = duckdb_vector_get_validity(timeVector);
    uint64_t *valueValidity = duckdb_vector_get_validity(valueVector);
    for (idx_t row = 0; row < rows; ++row) {
        if ((timeValidity && !duckdb_validity_row_is_valid(timeValidity, row))
            || (valueValidity && !duckdb_validity_row_is_valid(valueValidity, row)))
            continue;
        offer<kind>(*reinterpret_cast<Extreme *>(states[row]), values[row], times[row]);
    }
}

template<Kind kind>
void combine(duckdb_function_info, duckdb_aggregate_state *sources, duckdb_aggregate_state *targets, idx_t count)
{
    for (idx_t i = 0; i < count; ++i) {
        const Extreme &source = *reinterpret_cast<const Extreme *>(sources[i]);
        // An unset source saw no usable row, and offering its placeholder would invent a value 0.0
        // at time 0.
        if (source.isSet)
            offer<kind>(*reinterpret_cast<Extreme *>(targets[i]), source.value, source.time);
    }
}

void finalize(duckdb_function_info, duckdb_aggregate_state *states, duckdb_vector result, idx_t count, idx_t offset)
{
    auto *times = static_cast<int64_t *>(duckdb_vector_get_data(result));
    // Must come before the mask is fetched, since a vector without NULLs may have no mask yet.
    duckdb_vector_ensure_validity_writable(result);
    uint64_t *validity = duckdb_vector_get_validity(result);
    for (idx_t i = 0; i < count; ++i) {
        const Extreme &extreme = *reinterpret_cast<const Extreme *>(states[i]);
        if (extreme.isSet)
            times[offset + i] = extreme.time;
        else
            duckdb_validity_set_row_invalid(validity, offset + i);
    }
}

template<Kind kind>
bool registerOne(duckdb_connection connection, const char *name)
{
    duckdb_aggregate_function function = duckdb_create_aggregate_function();
    duckdb_aggregate_function_set_name(function, name);
    duckdb_logical_type bigint = duckdb_create_logical_type(DUCKDB_TYPE_BIGINT);
    duckdb_logical_type doubleType = duckdb_create_logical_type(DUCKDB_TYPE_DOUBLE);
    duckdb_aggregate_function_add_parameter(function, bigint);
    duckdb_aggregate_function_add_parameter(function, doubleType);
    duckdb_aggregate_function_set_return_type(function, bigint);
    duckdb_aggregate_function_set_functions(function, stateSize, initialize, update<kind>, combine<kind>, finalize);
    // The outcome is kept until the handles are destroyed, so that success and failure release
    // them alike.
    const bool ok = duckdb_register_aggregate_function(connection, function) == DuckDBSuccess;
    duckdb_destroy_logical_type(&bigint);
    duckdb_destroy_logical_type(&doubleType);
    duckdb_destroy_aggregate_function(&function);
    return ok;
}

} // namespace

namespace Log {

bool registerEarliestExtremes(duckdb_connection connection, QString &error)
{
    // The second registration is tried only after the first succeeds; error is written only on
    // failure.
    if (registerOne<Kind::Smallest>(connection, "earliest_arg_min")
        && registerOne<Kind::Largest>(connection, "earliest_arg_max"))
        return true;
    error = QStringLiteral("could not register the aggregate functions of the bucket queries");
    return false;
}

} // namespace Log
