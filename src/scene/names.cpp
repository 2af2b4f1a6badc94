/*
 * Hashes record names into buckets whose entries form doubly linked chains, so a lookup walks one
 * chain instead of the table. Entries are appended at the end and dropped from the end, which
 * keeps entry numbers equal to table indices and chains in increasing order. indexSceneNames has
 * to run after the object or camera table changes and before a lookup, since the lookups see only
 * what it has indexed.
 */
#include "scene/names.h"

#include <cstdlib>

#include "base/memory.h"
#include "scene/scene.h"

namespace {

// A null name hashes like an empty one, so a lookup can return a slot that holds no record;
// linkObject tests for that.
uint32_t nameHash(const char* name)
{
    uint32_t hash = 2166136261u;  // FNV-1a
    if (name)
        for (const char* p = name; *p; p++) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return hash;
}

// Appends at the tail. The tail is read only when the head is not -1, because grow leaves the
// tails unset.
void link(NameIndex& index, int32_t entry)
{
    const uint32_t bucket = index.hash[entry] & uint32_t(index.bucketCount - 1);
    index.next[entry] = -1;
    index.prev[entry] = index.head[bucket] < 0 ? -1 : index.tail[bucket];
    if (index.head[bucket] < 0)
        index.head[bucket] = entry;
    else
        index.next[index.tail[bucket]] = entry;
    index.tail[bucket] = entry;
}

// Does not keep the old contents: grow refills what it needs by linking again.
void resize(int32_t*& array, int32_t count)
{
    auto* bigger = static_cast<int32_t*>(allocateOrExit(sizeof(int32_t) * size_t(count)));
    std::free(array);
    array = bigger;
}

// Room for one more entry: the arrays doubled and every entry linked again.
void grow(NameIndex& index)
{
    const int32_t capacity = index.capacity ? 2 * index.capacity : 256;
    auto* hashes = static_cast<uint32_t*>(allocateOrExit(sizeof(uint32_t) * size_t(capacity)));
    for (int32_t i = 0; i < index.count; i++) hashes[i] = index.hash[i];
    std::free(index.hash);
    index.hash = hashes;
    resize(index.next, capacity);
    resize(index.prev, capacity);
    resize(index.head, capacity);
    resize(index.tail, capacity);
    index.capacity = capacity;
    index.bucketCount = capacity;
    for (int32_t b = 0; b < index.bucketCount; b++) index.head[b] = -1;
    // The bucket depends on the bucket count: hashes 0x134 and 0x34 share bucket 52 of 256 but
    // part into 308 and 52 of 512. Going upwards keeps each chain in index order.
    for (int32_t i = 0; i < index.count; i++) link(index, i);
}

}  // namespace

void resetNameIndex(NameIndex& index)
{
    std::free(index.head);
    std::free(index.tail);
    std::free(index.next);
    std::free(index.prev);
    std::free(index.hash);
    index = NameIndex{};
}

void addToNameIndex(NameIndex& index, const char* name)
{
    if (index.count == index.capacity) grow(index);
    const int32_t entry = index.count++;
    index.hash[entry] = nameHash(name);
    link(index, entry);
}

void trimNameIndex(NameIndex& index, int32_t count)
{
    // The entries go from the last down: each is the last of its bucket by then.
    while (index.count > (count < 0 ? 0 : count)) {
        const int32_t entry = --index.count;
        const uint32_t bucket = index.hash[entry] & uint32_t(index.bucketCount - 1);
        const int32_t before = index.prev[entry];
        if (before < 0)
            index.head[bucket] = -1;
        else
            index.next[before] = -1;
        index.tail[bucket] = before;
    }
}

int32_t firstInNameIndex(const NameIndex& index, const char* name)
{
    // Before the first entry there may be no bucket array to look in.
    if (index.count == 0) return -1;
    const uint32_t hash = nameHash(name);
    int32_t entry = index.head[hash & uint32_t(index.bucketCount - 1)];
    while (entry >= 0 && index.hash[entry] != hash) entry = index.next[entry];
    return entry;
}

int32_t nextInNameIndex(const NameIndex& index, int32_t entry)
{
    const uint32_t hash = index.hash[entry];
    entry = index.next[entry];
    while (entry >= 0 && index.hash[entry] != hash) entry = index.next[entry];
    return entry;
}

NameIndex objectNames;
NameIndex cameraNames;

void indexSceneNames()
{
    const int32_t objectsHeld = lastIndex(objectCount, objectCapacity) + 1;
    if (objectNames.count > objectsHeld) trimNameIndex(objectNames, objectsHeld);
    while (objectNames.count < objectsHeld) {
        const MeshObject* object = objects[objectNames.count];
        // An empty slot still takes an entry, or later entries would no longer match their object
        // indices.
        addToNameIndex(objectNames, object ? object->wholeName : nullptr);
    }
    const int32_t camerasHeld = lastIndex(cameraCount, cameraCapacity) + 1;
    if (cameraNames.count > camerasHeld) trimNameIndex(cameraNames, camerasHeld);
    while (cameraNames.count < camerasHeld) addToNameIndex(cameraNames, cameras[cameraNames.count].wholeName);
}

void resetSceneNames()
{
    resetNameIndex(objectNames);
    resetNameIndex(cameraNames);
}
