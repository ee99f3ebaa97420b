/* Loads the library named on the command line and calls InitPrefPagesDLL
   found by name, as a program of another language would. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    void (*init)(void) = (void (*)(void))dlsym(library, "InitPrefPagesDLL");
    if (!init) {
        fprintf(stderr, "no InitPrefPagesDLL\n");
        return 1;
    }
    init();
    puts("InitPrefPagesDLL called");
    return 0;
}
