/*
 * Walks the block chain of each pool in KVMemMgr and prints a map of its items with usage figures,
 * then totals for the whole manager. The walk reads item headers only and changes nothing. Blocks
 * with no item in use are left out of the usage percentages but still count towards the total
 * size.
 */
#include "core/KVHeapReport.h"

#include <string>

namespace {

char Mark(UInt8 marker) {
    switch (marker) {
        case kKVMemPoolItemUsed:
        case kKVMemSystemUsed:
            return 'X';
        case kKVMemPoolItemFree:
        case kKVMemSystemReleased:
            return '_';
        // A marker of neither kind shows as '='; such an item counts towards the block's items but
        // as neither used nor free.
        default:
            return '=';
    }
}

}  // namespace

void KVMemMgr::ReportMemoryAllocation(TKViostream& out) const {
    unsigned long totalUsable = 0, totalUsed = 0, blockCount = 0, unusedBlocks = 0;
    for (SInt16 index = 0; index < mPoolCount; ++index) {
        if (!mFirst[index]) continue;
        const unsigned long size = (unsigned long)GetPoolSize(index);
        unsigned long items = 0, used = 0, freeAtEnds = 0, blocks = 0;
        bool anyInUse = false;
        out << "Pool: " << long(index) << "\n";
        for (KVMemMgrBlock* b = mFirst[index]; b; b = b->GetNextBlock()) {
            ++blocks;
            std::string marks;
            unsigned long blockItems = 0, blockUsed = 0, sinceLastUsed = 0;
            for (KVMemMgrData* item = b->FirstItem();
                 reinterpret_cast<const UInt8*>(item) < b->Limit(); item = b->NextData(item)) {
                char m = Mark(item->marker);
                marks.push_back(m);
                ++blockItems;
                if (m == 'X') {
                    ++blockUsed;
                    // Restarting at each used item leaves only the free run at the block's end:
                    // X__X___ gives 3, not 5.
                    sinceLastUsed = 0;
                } else if (m == '_') {
                    ++sinceLastUsed;
                }
            }
            // Past this point blockUsed is at least 1, so blockItems cannot be zero in the
            // division below.
            if (blockUsed == 0) continue;
            anyInUse = true;
            items += blockItems;
            used += blockUsed;
            freeAtEnds += sinceLastUsed;
            out << "\t\tSub blocks: \n\t\t\t";
            for (size_t i = 0; i < marks.size(); ++i) {
                out << marks[i];
                if ((i + 1) % 100 == 0) out << "\n\t\t\t";
            }
            out << "\n\t\t"
                << "Usage: " << blockUsed * 100 / blockItems << "%"
                << "\n";
        }
        blockCount += blocks;
        // Only a pool with nothing in use adds to unusedBlocks; an idle block in a busy pool shows
        // up in blockCount alone. Leaving here also keeps items from being zero in the
        // percentages.
        if (!anyInUse) {
            unusedBlocks += blocks;
            out << "Summary for pool: " << long(index) << "\n"
                << "UNUSED BLOCKS in pool:" << blocks << "\n\n";
            continue;
        }
        // Headers are not counted: 10 items of 16 bytes with 4 in use give 160 usable, 64 used and
        // 40%.
        totalUsable += size * items;
        totalUsed += size * used;
        out << "\n"
            << "Summary for pool: " << long(index) << "\n"
            << "Data Size:    " << size << "\n"
            << "Usage:        " << used * 100 / items << "%"
            << "\n"
            << "Usable mem:   " << size * items << " bytes\n"
            << "Used mem:     " << size * used << " bytes\n"
            << "Free at ends: " << freeAtEnds * 100 / items << "%\n"
            << "Blocks Size:  " << (unsigned long)kKVMemBlockSize << "\n\n\n";
    }
    float efficiency = totalUsable ? float(totalUsed) / float(totalUsable) * 100 : 0.0f;
    out << "\n\n\n"
        << std::string(90, '*').c_str() << "\n"
        << "Global summary\n"
        << "Usable mem in KVMemMgr: " << totalUsable / 1024 << " Ko\n"
        << "Used mem in KVMemMgr:   " << totalUsed / 1024 << " Ko\n"
        << "KVMemMgr efficiency:    " << efficiency << "%\n"
        << "\n"
        << "KVMemMgr total size:    " << (blockCount * kKVMemBlockSize + sizeof(KVMemMgr)) / 1024
        << " Ko\n"
        << "KVMemMgrBlock count:    " << blockCount << "\n"
        << "Unused KVMemMgrBlock:   " << unusedBlocks << "\n"
        << "\n";
}

void KVReportMemoryAllocation(TKViostream& out) {
    // Existing() is used because Instance() would create the manager just to report on it.
    if (KVMemMgr* mgr = KVMemMgr::Existing()) mgr->ReportMemoryAllocation(out);
}

void DumpBigBlocks(TKViostream&) {}
