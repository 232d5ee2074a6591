#pragma once
// For benchmarks that time a first use in a fresh process (nothing of the program's heap warm):
// the benchmark program runs itself again with arguments of its own, and the child prints what
// it measured on one line.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace FreshProcess {

inline double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The process's peak resident memory in MB (VmHWM). Not ru_maxrss: across a spawn that holds
// the parent's peak as well.
inline double PeakResidentMB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof(line), status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return static_cast<double>(kb) / 1024.0;
}

// Runs this program again with the arguments; true with the child's standard output when it
// exited with 0.
inline bool RunSelf(const std::vector<std::string>& arguments, std::string& output)
{
    std::string self(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        return false;
    self.resize(static_cast<size_t>(length));
    std::vector<std::string> texts{self};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    int failed = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    output.clear();
    char buffer[512];
    ssize_t got = 0;
    while (failed == 0 && (got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    if (failed != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In the child: started at construction, Print writes the timed step's wall seconds, CPU seconds
// and minor faults, each followed by a space, for TimeRuns to read.
struct Measure
{
    Measure() : faults(MinorFaults()), cpu(CpuSeconds()) {}
    void Print() const
    {
        std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        std::printf("%.6f %.6f %ld ", wall.count(), CpuSeconds() - cpu, MinorFaults() - faults);
    }
    long faults;
    double cpu;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// In the parent: each iteration runs this program again with the arguments and takes the child's
// wall time as its own; the CPU time and faults become the counters cpu_ms and faults. What the
// child prints after its Measure goes to readRest, which answers false when it is not right. A
// child that fails or prints less skips the benchmark with the failure's text.
template <typename ReadRest>
void TimeRuns(benchmark::State& state, const std::vector<std::string>& arguments, const char* failure,
              ReadRest&& readRest)
{
    double cpuTotal = 0;
    double faultTotal = 0;
    for (auto _ : state) {
        std::string text;
        double wall = 0, cpu = 0;
        long faults = 0;
        int used = 0;
        if (!RunSelf(arguments, text) ||
            std::sscanf(text.c_str(), "%lf %lf %ld %n", &wall, &cpu, &faults, &used) != 3 ||
            !readRest(text.c_str() + used)) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(wall);
        cpuTotal += cpu;
        faultTotal += static_cast<double>(faults);
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["faults"] = benchmark::Counter(faultTotal, benchmark::Counter::kAvgIterations);
}

// The benchmarks' own main, after the child modes a program answers itself.
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace FreshProcess
