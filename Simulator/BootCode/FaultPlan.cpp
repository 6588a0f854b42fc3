/*
 * Keeps a match count for each fault rule and picks the rules that strike an occurrence.
 */
#include "Simulator/BootCode/FaultPlan.h"

namespace Dravin::Simulator::BootCode {

void FaultPlan::add(FaultRule rule) { rules_.push_back(Armed{rule, 0}); }

std::vector<FaultRule> FaultPlan::strike(FaultPoint point, std::uint8_t command, std::uint8_t sequence) {
    std::vector<FaultRule> struck;
    for (Armed& armed : rules_) {
        const FaultRule& rule = armed.rule;
        if (rule.point != point || (rule.command && *rule.command != command) ||
            (rule.sequence && *rule.sequence != sequence)) {
            continue;
        }
        // Matches before the nth count too: with nth 2 and times 3, the second to fourth strike
        // and the fifth does not.
        int match = ++armed.matches;
        if (match >= rule.nth && (rule.times == 0 || match < rule.nth + rule.times)) {
            struck.push_back(rule);
        }
    }
    return struck;
}

}  // namespace Dravin::Simulator::BootCode
