#pragma once
// Rule codes and rule answers: every rule of a duel that a card can change is a question or
// an event with a number, asked of the spells attached to a host.
#include <cstdint>

// The number of a rule question or event, 0..48.
using RuleCode = std::int32_t;

// A spell's answer to a rule question. Any value other than the four below counts as
// "no objection" when answers are merged. A question passes when the merged answer is at
// least kRuleNoObjection.
using RuleAnswer = std::int32_t;

constexpr RuleAnswer kRuleDeny = 0;
constexpr RuleAnswer kRuleVeto = 1;
constexpr RuleAnswer kRuleNoObjection = 2;
constexpr RuleAnswer kRuleGrant = 3;

// A veto beats a grant, a grant beats a denial, a denial beats no objection.
constexpr RuleAnswer MergeRuleAnswers(RuleAnswer a, RuleAnswer b) {
    if (a == kRuleVeto || b == kRuleVeto) return kRuleVeto;
    if (a == kRuleGrant || b == kRuleGrant) return kRuleGrant;
    if (a == kRuleDeny || b == kRuleDeny) return kRuleDeny;
    return kRuleNoObjection;
}

constexpr bool RulePasses(RuleAnswer answer) { return answer >= kRuleNoObjection; }

// The codes, named after the spell operation each one reaches.
enum : RuleCode {
    kCodeAllowStep = 0,
    kCodeGroupLeave = 1,
    kCodeGroupEnter = 2,
    kCodeExtraMove = 3,
    kCodeAllowAttach = 4,
    kCodeAllowTarget = 5,
    kCodeSpellCast = 6,
    kCodeRecruitCreated = 7,
    kCodeAllowRecruiting = 8,
    kCodeAllowDeath = 9,
    kCodeKill = 10,
    kCodeReflectDamage = 11,
    kCodeStrikeHit = 12,
    kCodeAfterMoves = 13,
    kCodeAllowBattleRound = 14,
    kCodeEnterBattle = 15,
    kCodeBattleEnd = 16,
    kCodeBattleEndSide = 17,
    kCodeStructureCaptured = 18,
    kCodeStructureOwnerChanged = 19,
    kCodeAllowIncome = 20,
    kCodeTurnStart = 21,
    kCodeAllowJoin = 22,
    kCodeBeforeMoves = 23,
    kCodeAllowEnter = 24,
    kCodeAllowExitTo = 25,
    kCodeAllowEnterFrom = 26,
    kCodeAllowShare = 27,
    kCodeHandDamage = 28,
    kCodeMissileDamage = 29,
    kCodeDamageChange = 30,
    kCodeRegeneration = 31,
    kCodeOwner = 32,
    kCodeAttacks = 33,
    kCodeLevel = 34,
    kCodeArmor = 35,
    kCodeMountainCrossing = 36,
    kCodeSwampExit = 37,
    kCodeWaterCrossing = 38,
    kCodeCostChange = 39,
    kCodeAcceptsCaster = 40,
    kCodeMaxHitPoints = 41,
    kCodeIncomeChange = 42,
    kCodeDesertImmunity = 43,
    kCodeFlight = 44,
    kCodeRecruitDelay = 45,
    kCodeRecruitRate = 46,
    kCodeRecruitKind = 47,
    kCodeRecruitCount = 48,
};

constexpr RuleCode kRuleCodeCount = 49;
