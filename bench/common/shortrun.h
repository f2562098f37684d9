#pragma once

// The test build runs every benchmark once in a short mode (TANDEMIX_BENCH_SHORT=1, set by ctest):
// each part runs briefly on small data and no figure is judged, so that a benchmark that no longer
// runs fails the suite instead of being found broken at the next "make bench".

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

inline bool benchShortRun()
{
    const char *value = std::getenv("TANDEMIX_BENCH_SHORT");
    return value && std::strcmp(value, "1") == 0;
}

/// The full figure, or the short one in the short mode.
template<typename T>
T benchSize(T full, T shortRun)
{
    return benchShortRun() ? shortRun : full;
}

/// The command line for Google Benchmark: in the short mode each benchmark runs as briefly as it
/// may and once. The strings live as long as the returned holder.
class BenchArguments
{
public:
    BenchArguments(int argc, char **argv)
    {
        for (int i = 0; i < argc; ++i)
            m_strings.emplace_back(argv[i]);
        if (benchShortRun()) {
            m_strings.emplace_back("--benchmark_min_time=0.000001");
            m_strings.emplace_back("--benchmark_repetitions=1");
        }
        for (std::string &s : m_strings)
            m_pointers.push_back(s.data());
        m_pointers.push_back(nullptr);
        m_argc = int(m_strings.size());
    }
    int &argc() { return m_argc; }
    char **argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char *> m_pointers;
    int m_argc = 0;
};
