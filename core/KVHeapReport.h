// The pooled memory manager's diagnostic report (KVMemMgr::ReportMemoryAllocation) and the
// list of large blocks.
#pragma once

#include "core/KVMemory.h"
#include "core/KVStream.h"

// Writes the report when the manager exists; nothing before the first allocation.
void KVReportMemoryAllocation(TKViostream& out);
// Large blocks are not tracked one by one, so the list is empty.
void DumpBigBlocks(TKViostream& out);
