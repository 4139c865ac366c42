#pragma once

#include "document/RankHosts.h"
#include "engine/PhaseGroup.h"

#include <mpi.h>

#include <string>
#include <vector>

// The ranks of an MPI job as one run: a barrier starts each phase, every
// decision is agreed with a reduction, and each phase's results are
// combined on every rank (IOR's aggregate: all bytes over the longest time
// from the barrier). Our own protocol it is not: MPI carries all of it.
class CMpiPhaseGroup final : public IPhaseGroup
{
public:
    CMpiPhaseGroup(MPI_Comm comm, std::string strHost);

    int Rank() const { return m_nRank; }
    int Size() const { return m_nSize; }
    const std::string& Host() const { return m_strHost; }

    uint32_t AnyOf(uint32_t nBits) override;
    std::string Failures(bool bFailed, const std::string& strText) override;
    void Barrier() override;
    void Combine(PhaseShare& share) override;

    // Every rank's text, in rank order, on every rank.
    std::vector<std::string> AllTexts(const std::string& strText);
    // Where each rank ran, on the first rank (empty on the others).
    std::vector<RankHost> GatherHosts(const RankHost& mine);

private:
    void CombineHistogram(CLatencyHistogram& histogram);
    void CombineIntervals(std::vector<PhaseInterval>& intervals);
    void CombineCheck(DataCheck& check);
    void CombineDevices(PhaseShare& share);
    std::vector<uint64_t> AllNumbers(const std::vector<uint64_t>& mine);

    MPI_Comm m_comm;
    int m_nRank = 0;
    int m_nSize = 1;
    std::string m_strHost;
};

// The name of the host this process runs on.
std::string ThisHostName();
