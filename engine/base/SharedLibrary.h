#pragma once
// Libraries that only some runs need (the desktop window and sound, the HTTP
// transport) are opened when first used instead of at process start: each
// one linked in would cost every start-up its loading, and every later
// library load (the GL driver's in particular) its symbol lookups.
#include <mutex>
#include <string>
#include <type_traits>

namespace engine {

// Opens the library `soname` for the rest of the process, its symbols kept
// out of the global scope. Null with the loader's reason in *error.
void* openSharedLibrary(const char* soname, std::string* error);

// The address of `name` in `library`; null with the reason in *error.
void* sharedLibrarySymbol(void* library, const char* name, std::string* error);

// Declares `struct Table` with one pointer for each function that LIST (an
// X-macro of names) names, typed from the library's own header, so a call
// through the table is checked as a direct call would be.
#define VANTOR_TABLE_MEMBER(name) decltype(&::name) name = nullptr;
#define VANTOR_TABLE_VISIT(name) visit(#name, table.name);
#define VANTOR_FUNCTION_TABLE(Table, LIST)                  \
  struct Table {                                            \
    LIST(VANTOR_TABLE_MEMBER)                               \
    template <class Visit>                                  \
    static void forEach(Table& table, Visit&& visit) {      \
      LIST(VANTOR_TABLE_VISIT)                              \
    }                                                       \
  };

// Opens `soname` and fills every pointer of `table` from it, all or none,
// once for the process (any thread); later calls give the first answer.
template <class Table>
bool loadFunctionTable(const char* soname, Table* table, std::string* error) {
  static std::once_flag once;
  static bool loaded = false;
  static std::string reason;
  std::call_once(once, [&] {
    void* library = openSharedLibrary(soname, &reason);
    loaded = library != nullptr;
    Table::forEach(*table, [&](const char* name, auto& function) {
      void* address = loaded ? sharedLibrarySymbol(library, name, &reason) : nullptr;
      loaded = address != nullptr;
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    });
    if (!loaded) *table = Table();
  });
  if (!loaded) *error = reason;
  return loaded;
}

}  // namespace engine
