// A wrong call, unmarked: the stage expects tsc to refuse this file with
// TS2345 on the line of the call, which shows the check can fail.
import { load } from 'folvex-image';

const fx = await load();
const luma = new Uint8Array(640 * 480);
fx.isBlurred(luma, '640', 480);
