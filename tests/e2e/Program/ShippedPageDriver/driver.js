"use strict";
// Works the shipped page as a user would: finds a controller's block by what it shows,
// presses its buttons and reads what the page then shows. It tells the test through the
// page's log ("webViewLog" lines "driver ..."); the test lets it go on to the update by
// putting the file "go-update" into the page's folder.
(() => {
  const log = (message) =>
    window.chrome.webview.postMessage({
      action: "webViewLog",
      payload: { level: "info", message: "driver " + message, url: "" },
    });
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (look) => {
    for (let found = look(); ; found = look()) {
      if (found) return found;
      await pause(100);
    }
  };
  const blocks = () => [...document.querySelectorAll(".device")];
  const titled = (prefix) => blocks().find((block) => block.querySelector("h3").textContent.startsWith(prefix));
  const buttonIn = (block, text) =>
    block && [...block.querySelectorAll("button")].find((button) => button.textContent === text && !button.disabled);
  const factsOf = (block) => block.querySelector(".facts").textContent;
  const updateText = () => document.getElementById("update-text").textContent;
  const shown = (block) => ({
    facts: factsOf(block),
    buttons: [...block.querySelectorAll("button")].map((button) => button.textContent),
  });

  async function goAhead() {
    for (;;) {
      const answer = await fetch("go-update", { cache: "no-store" });
      if (answer.ok) return;
      await pause(200);
    }
  }

  async function drive() {
    const rowan = await until(() => {
      const block = titled("Rowan Pro");
      return buttonIn(block, "3") && buttonIn(block, "sticks") ? block : null;
    });
    const unsupported = await until(() => blocks().find((block) => factsOf(block).startsWith("Not supported")));
    log("offered " + JSON.stringify({ rowan: shown(rowan), unsupported: shown(unsupported) }));
    for (const text of ["3", "Shift", "Back to last", "Identify", "Rumble", "sticks"]) buttonIn(rowan, text).click();
    // The controller tells when it calibrates, and what it has calibrated once finished.
    (await until(() => buttonIn(rowan, "Finish"))).click();
    const calibrated = await until(() => [...rowan.querySelectorAll("span")].find((span) => span.textContent.startsWith("calibrated")));
    log("calibrated " + JSON.stringify(calibrated.textContent));

    await goAhead();
    buttonIn(rowan, "Update to 9.9.9").click();
    log("running " + JSON.stringify(await until(() => (updateText().includes(" of about ") ? updateText() : null))));
    // The controller goes away while it restarts and comes back under a new id.
    const ended = await until(() => {
      const text = updateText();
      if (text.includes(" failed")) return { update: text };
      const back = titled("Rowan Pro");
      return text.includes(" has ended") && back && factsOf(back).startsWith("Firmware 9.9.9")
        ? { update: text, rowan: shown(back) }
        : null;
    });
    log("ended " + JSON.stringify(ended));
  }

  drive().catch((failure) => log("failed " + JSON.stringify(String(failure))));
})();
