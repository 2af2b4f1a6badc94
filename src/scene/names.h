// Finding table records by name while a scene is read: the keyframer links each node
// to the objects or cameras of its name, and each morph key to its target, so a scan of
// the whole table per node would make loading grow with the square of the records.
// Owns NameIndex, an index of a table's leading records by the hash of their names,
// and the two the reader keeps: objects and cameras by name. The keyframer handlers
// (scene/nodes.cpp, scene/keyframer.cpp) bring them up to date before they look a
// name up; leaveObjectTable (scene/mesh.cpp) drops the object that leaves the table.
#pragma once
#include <cstdint>

// Entry k is record k of the table, entries 0 .. count - 1 are indexed. Records of one
// hash are chained in index order. The index holds hashes only: a caller compares the
// names of the records it is given.
struct NameIndex {
    int32_t* head;  // per bucket: the first entry, -1 for none
    int32_t* tail;  // per bucket: the last entry
    int32_t* next;  // per entry: the next entry of its bucket, -1 at the end
    int32_t* prev;  // per entry: the entry before it in its bucket, -1 at the start
    uint32_t* hash;
    int32_t count;
    int32_t capacity;     // entries the arrays hold
    int32_t bucketCount;  // a power of two, at least the capacity
};

// Empties the index and frees its arrays.
void resetNameIndex(NameIndex& index);
// Adds record `index.count` under `name` (null for a slot without a record).
void addToNameIndex(NameIndex& index, const char* name);
// Drops entries `count` and above (records that left the table).
void trimNameIndex(NameIndex& index, int32_t count);
// The first entry that may be named `name`, or -1; then nextInNameIndex for the next
// one, in increasing order.
int32_t firstInNameIndex(const NameIndex& index, const char* name);
int32_t nextInNameIndex(const NameIndex& index, int32_t entry);

// objects[0 .. objectCount] and cameras[0 .. cameraCount] by their whole names.
extern NameIndex objectNames;
extern NameIndex cameraNames;
// Adds the records read since the last call (each record's name is read before any
// node can name it, and does not change).
void indexSceneNames();
// Empties both (a new scene).
void resetSceneNames();
