/* A host program written in C that loads one library and ends.
 *
 *   host-load <library> exit|unload [<start> [<connection-callback-setter>]]
 *
 * Loads the library with dlopen; when <start> is named, calls that export
 * (openOmbrelConnection with the client name "host", gi_Init with a callback
 * that answers 0, any other with no argument). With a connection-callback
 * setter (setConnectionCB, initCallBackConnectionToServerOpened), the host
 * gives it a callback before the start, prints "connected" once the library
 * reports the connection and "lost" once it reports it lost (each within
 * 60 s, else exit status 3). Then "exit" ends with exit(0), the library still
 * loaded; "unload" closes it first. Exit status 2 when the library or an
 * export cannot be found. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static bool g_connected = false, g_lost = false;

static void onConnection(bool up)
{
    pthread_mutex_lock(&g_lock);
    if (up)
        g_connected = true;
    else if (g_connected)
        g_lost = true;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static int32_t onEvent(int32_t code, void* data)
{
    (void)code;
    (void)data;
    return 0;
}

/* Waits until *flag is set, at most 60 s. */
static bool waitFor(const bool* flag)
{
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 60;
    pthread_mutex_lock(&g_lock);
    int r = 0;
    while (!*flag && r == 0) r = pthread_cond_timedwait(&g_changed, &g_lock, &deadline);
    const bool set = *flag;
    pthread_mutex_unlock(&g_lock);
    return set;
}

static void* entry(void* library, const char* name)
{
    void* f = dlsym(library, name);
    if (!f) {
        fprintf(stderr, "host-load: no %s\n", name);
        exit(2);
    }
    return f;
}

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5 || (strcmp(argv[2], "exit") != 0 && strcmp(argv[2], "unload") != 0)) {
        fprintf(stderr, "usage: host-load <library> exit|unload [<start> [<connection-callback-setter>]]\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "host-load: %s\n", dlerror());
        return 2;
    }
    if (argc == 5) {
        void (*setter)(void (*)(bool));
        *(void**)(&setter) = entry(library, argv[4]);
        setter(&onConnection);
    }
    if (argc >= 4) {
        void* start = entry(library, argv[3]);
        if (strcmp(argv[3], "openOmbrelConnection") == 0) {
            void (*open)(const char*);
            *(void**)(&open) = start;
            open("host");
        } else if (strcmp(argv[3], "gi_Init") == 0) {
            int32_t (*init)(int32_t (*)(int32_t, void*));
            *(void**)(&init) = start;
            init(&onEvent);
        } else {
            void (*call)(void);
            *(void**)(&call) = start;
            call();
        }
    }
    if (argc == 5) {
        if (!waitFor(&g_connected)) return 3;
        printf("connected\n");
        fflush(stdout);
        if (!waitFor(&g_lost)) return 3;
        printf("lost\n");
        fflush(stdout);
    }
    if (strcmp(argv[2], "unload") == 0) dlclose(library);
    exit(0);
}
