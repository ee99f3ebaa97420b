/* plugin_host <library>...: loads each installed plug-in or host-loaded
 * library as a host does (dlopen, nothing else on its search path), calls
 * its own version function when it exports one and, for an in-process COM
 * server, asks whether it can be unloaded. Exit 0 when every library loaded. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The library's own export `name`, not one of a library it loads. */
static void* ownSymbol(void* library, const char* path, const char* name)
{
    void* symbol = dlsym(library, name);
    Dl_info info;
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return NULL;
    return strcmp(info.dli_fname, path) == 0 ? symbol : NULL;
}

int main(int argc, char** argv)
{
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        void* library = dlopen(argv[i], RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            fprintf(stderr, "plugin_host: %s\n", dlerror());
            failed = 1;
            continue;
        }
        const char* (*version)(void) = (const char* (*)(void))ownSymbol(library, argv[i], "GetDllVersion");
        int32_t (*canUnload)(void) = (int32_t(*)(void))ownSymbol(library, argv[i], "DllCanUnloadNow");
        printf("%s: %s%s\n", argv[i], version ? version() : "loaded",
               canUnload ? (canUnload() == 0 ? ", can unload" : ", in use") : "");
        dlclose(library);
    }
    return failed;
}
