/* Start-up probe: runs a program under an X server (Xvfb) and prints, on one line, the
 * milliseconds from its start to the first window it maps, its resident memory (VmRSS, kB)
 * a settle time later, and the CPU milliseconds all its threads had used when the window was
 * mapped (a figure that holds on a busy machine, where the wall time does not); then ends it. One run per call, so builds can be alternated by the caller.
 *
 *   cc -O2 -o startup-probe scripts/startup-probe.c -lX11
 *   xvfb-run -a -s "-screen 0 1280x800x24" ./startup-probe 1000 ./build/src/Zorvel
 *
 * Without a window manager a top-level window is a child of the root window, so its map is
 * reported to a client that watches the root's structure. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static long ResidentKb(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* file = fopen(path, "r");
    if (!file)
        return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, file))
        if (sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    fclose(file);
    return kb;
}

// On-CPU time of every thread of the process so far (the scheduler's nanosecond count).
static double CpuMs(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* tasks = opendir(path);
    if (!tasks)
        return -1;
    double ns = 0;
    struct dirent* entry;
    while ((entry = readdir(tasks)) != NULL) {
        if (entry->d_name[0] == '.')
            continue;
        char statPath[300];
        snprintf(statPath, sizeof statPath, "/proc/%d/task/%s/schedstat", (int)pid, entry->d_name);
        FILE* file = fopen(statPath, "r");
        if (!file)
            continue;
        unsigned long long run = 0;
        if (fscanf(file, "%llu", &run) == 1)
            ns += (double)run;
        fclose(file);
    }
    closedir(tasks);
    return ns / 1e6;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int settleMs = atoi(argv[1]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = NowMs();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    double mapped = -1;
    double cpu = -1;
    const int fd = ConnectionNumber(display);
    while (mapped < 0) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                mapped = NowMs() - start;
                cpu = CpuMs(pid);
                break;
            }
        }
        if (mapped >= 0)
            break;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "program ended before it showed a window\n");
            return 1;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval wait = {0, 20000};
        select(fd + 1, &set, NULL, NULL, &wait);
        if (NowMs() - start > 60000) {
            fprintf(stderr, "no window within 60 s\n");
            kill(pid, SIGKILL);
            return 1;
        }
    }
    usleep((useconds_t)settleMs * 1000);
    const long rss = ResidentKb(pid);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    printf("%.1f %ld %.1f\n", mapped, rss, cpu);
    XCloseDisplay(display);
    return 0;
}
