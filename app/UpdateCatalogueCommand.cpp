// "--update-catalogue": replaces the station catalogue by the working stations of the open station
// directory (LOXANRADIO_RADIO_BROWSER names a server instead of the directory's own), without windows.
// Threading: run on the main thread by main(); the fetch blocks it, the write queue's writer is never started.
#include <cstdio>
#include <string>
#include <vector>

#include "net/RadioBrowserCatalogue.h"
#include "storage/SqlWriteQueue.h"

int RunUpdateCatalogue(const std::vector<std::u16string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "loxanradio: usage: loxanradio --update-catalogue\n");
        return 2;
    }
    RadioBrowserClient client;
    RadioBrowserCounts counts;
    std::string error;
    const bool ok = RadioBrowserCatalogue::Update(client, &counts, &error);
    SqlWriteQueue::DestroyInstance();
    if (!ok) {
        std::fprintf(stderr, "loxanradio: cannot update the catalogue: %s; the catalogue stays as it was\n",
                     error.c_str());
        return 1;
    }
    std::printf("imported %zu stations, %zu locations, %zu categories\n", counts.stations, counts.locations,
                counts.categories);
    return 0;
}
