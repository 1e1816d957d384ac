// Preloaded into the converter by the tests: pthread_create fails with EAGAIN, as under
// `ulimit -u`, once DELIMORA_TEST_THREADS threads have been created.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

namespace {
int g_created = 0;
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    const char* allowed = std::getenv("DELIMORA_TEST_THREADS");
    if (allowed != nullptr && g_created >= std::atoi(allowed))
        return EAGAIN;
    ++g_created;
    return create(thread, attributes, start, argument);
}
