#pragma once
// Linked programs kept on disk from one run to the next, so that a start
// loads each program the driver linked before instead of compiling its
// sources again: a process's first compile sets the driver's compiler up,
// milliseconds that a start made of loads never pays. A file that is
// missing, damaged, written for other sources or another driver, or refused
// by the driver only means a compile from source, whose result replaces it.
#include <GLES2/gl2.h>

#include <string>

namespace engine {
namespace ProgramBinaryCache {

// At most this many program files in the folder (a new one takes the place
// of the one used longest ago), each at most kMaxFileBytes: a game that
// builds programs without end cannot fill the disk with them. Only files of
// the cache's own naming and magic are counted or removed, and a link in
// the folder's place is not followed (programs are then not kept).
constexpr size_t kMaxFiles = 256;
constexpr size_t kMaxFileBytes = size_t{8} << 20;

// The folder of the files, made when the first one is stored. Empty (the
// default) keeps programs in memory only.
void setFolder(const std::string& folder);

// What a stored program must match, byte for byte: `programText` (all that
// decides the linked program: its complete sources and attribute bindings)
// and the driver's vendor, renderer and version. Empty when there is no
// folder or the current context cannot give programs back as binaries:
// nothing is loaded or stored then.
std::string keyFor(const std::string& programText);

// A program the driver linked from the binary stored for `key`, or 0.
GLuint load(const std::string& key);
// Stores the linked `program` for `key`; written aside and renamed into
// place, so a reader never sees half a file.
void store(GLuint program, const std::string& key);

}  // namespace ProgramBinaryCache
}  // namespace engine
